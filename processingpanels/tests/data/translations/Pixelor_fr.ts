<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>NAMES</name>
    <message>
        <source>Circle</source>
        <translation>Cercle</translation>
    </message>
    <message>
        <source>ThresholdOSTU</source>
        <translation>Seuil Otsu</translation>
    </message>
    <message>
        <source>Equalize</source>
        <translation>Égaliser</translation>
    </message>
    <message>
        <source>ShapeArea</source>
        <translation>Surface</translation>
    </message>
    <message>
        <source>SquareArea</source>
        <translation>Surface</translation>
    </message>
</context>
</TS>
