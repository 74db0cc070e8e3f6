<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Zoomelle</name>
    <message>
        <source>Zoom</source>
        <translation>Agrandir</translation>
    </message>
</context>
</TS>
