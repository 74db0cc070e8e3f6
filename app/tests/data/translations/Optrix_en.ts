<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit</source>
        <translation>Exit-en</translation>
    </message>
</context>
</TS>
