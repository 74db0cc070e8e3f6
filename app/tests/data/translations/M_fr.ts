<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>M</name>
    <message>
        <source>Module</source>
        <translation>Modulo</translation>
    </message>
</context>
</TS>
