<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>CannyEdge</name>
    <message>
        <source>aperture</source>
        <translation>ouverture</translation>
    </message>
    <message>
        <source>min-max</source>
        <translation>min-max</translation>
    </message>
</context>
<context>
    <name>NAMES</name>
    <message>
        <source>ThresholdOSTU</source>
        <translation>Seuillage d&apos;Otsu</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Seuillage</translation>
    </message>
    <message>
        <source>CannyEdge</source>
        <translation>Contours de Canny</translation>
    </message>
    <message>
        <source>ColorEdges</source>
        <translation>Contours couleur</translation>
    </message>
    <message>
        <source>Equalize</source>
        <translation>Égalisation</translation>
    </message>
    <message>
        <source>AutoAdjust</source>
        <translation>Réglage automatique</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Cercles</translation>
    </message>
    <message>
        <source>ShapeCircle</source>
        <translation>Formes circulaires</translation>
    </message>
    <message>
        <source>FormArea</source>
        <translation>Aire des formes</translation>
    </message>
    <message>
        <source>FormAreaMargin</source>
        <translation>Aire des formes avec marge</translation>
    </message>
    <message>
        <source>ShapeArea</source>
        <translation>Aire des contours</translation>
    </message>
    <message>
        <source>FormPolyArea</source>
        <translation>Aire polygonale des formes</translation>
    </message>
    <message>
        <source>ShapePolyArea2</source>
        <translation>Aire polygonale des contours 2</translation>
    </message>
    <message>
        <source>ShapePolyArea</source>
        <translation>Aire polygonale des contours</translation>
    </message>
    <message>
        <source>BlobArea</source>
        <translation>Aire des taches</translation>
    </message>
    <message>
        <source>CircleArea</source>
        <translation>Aire des disques</translation>
    </message>
    <message>
        <source>SquareArea</source>
        <translation>Aire des carrés</translation>
    </message>
</context>
<context>
    <name>Threshold</name>
    <message>
        <source>Blur</source>
        <translation>Flou</translation>
    </message>
    <message>
        <source>Laplace</source>
        <translation>Laplace</translation>
    </message>
    <message>
        <source>Tresh</source>
        <translation>Seuil</translation>
    </message>
</context>
</TS>
