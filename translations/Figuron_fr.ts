<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>AbstractBaseItem</name>
    <message>
        <source>no help</source>
        <translation>pas d&apos;aide</translation>
    </message>
    <message>
        <source>centroid:</source>
        <translation>centre:</translation>
    </message>
    <message>
        <source>dist1:</source>
        <translation>dist1:</translation>
    </message>
    <message>
        <source>dist2:</source>
        <translation>dist2:</translation>
    </message>
    <message>
        <source>ang1:</source>
        <translation>ang1:</translation>
    </message>
    <message>
        <source>ang2:</source>
        <translation>ang2:</translation>
    </message>
    <message>
        <source>aera:</source>
        <translation>aire:</translation>
    </message>
    <message>
        <source>perim:</source>
        <translation>périm:</translation>
    </message>
    <message>
        <source>rad1:</source>
        <translation>rayon1:</translation>
    </message>
    <message>
        <source>rad2:</source>
        <translation>rayon2:</translation>
    </message>
    <message>
        <source>diam:</source>
        <translation>diam:</translation>
    </message>
    <message>
        <source>cust:</source>
        <translation>perso:</translation>
    </message>
</context>
<context>
    <name>ArcItem</name>
    <message>
        <source>Angle1</source>
        <translation>Angle 1</translation>
    </message>
    <message>
        <source>Angle2</source>
        <translation>Angle 2</translation>
    </message>
    <message>
        <source>Perimeter</source>
        <translation>Périmètre</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Rayon</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toCircle</source>
        <translation>en cercle</translation>
    </message>
    <message>
        <source>toRect</source>
        <translation>en rectangle</translation>
    </message>
    <message>
        <source>toAnchorPoints</source>
        <translation>en points d&apos;ancrage</translation>
    </message>
    <message>
        <source>toPoints</source>
        <translation>en points</translation>
    </message>
</context>
<context>
    <name>Arrow2Item</name>
    <message>
        <source>arrow</source>
        <translation>flèche</translation>
    </message>
    <message>
        <source>dblarrow</source>
        <translation>double flèche</translation>
    </message>
</context>
<context>
    <name>ArrowItem</name>
    <message>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <source>x:x</source>
        <translation>x:x</translation>
    </message>
</context>
<context>
    <name>Circle3</name>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perimeter</source>
        <translation>Périmètre</translation>
    </message>
    <message>
        <source>Radius1</source>
        <translation>Rayon 1</translation>
    </message>
</context>
<context>
    <name>CircleShapeItem</name>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perimeter</source>
        <translation>Périmètre</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Rayon</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>extract</source>
        <translation>extraire</translation>
    </message>
</context>
<context>
    <name>CrossLineItem</name>
    <message>
        <source>Auto Center</source>
        <translation>Centrage automatique</translation>
    </message>
    <message>
        <source>Calib Position</source>
        <translation>Position étalonnée</translation>
    </message>
    <message>
        <source>Pixel Position</source>
        <translation>Position en pixels</translation>
    </message>
    <message>
        <source>Markers</source>
        <translation>Repères</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
</context>
<context>
    <name>CurveItem</name>
    <message>
        <source>toBestLine</source>
        <translation>en droite ajustée</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
</context>
<context>
    <name>DXFItem</name>
    <message>
        <source>Adjust Color</source>
        <translation>Ajuster la couleur</translation>
    </message>
    <message>
        <source>Reset Color</source>
        <translation>Rétablir la couleur</translation>
    </message>
    <message>
        <source>Choose Color</source>
        <translation>Choisir la couleur</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>AutoAdjust Scene</source>
        <translation>Ajuster à la scène</translation>
    </message>
    <message>
        <source>AutoAdjust Reset</source>
        <translation>Annuler l&apos;ajustement</translation>
    </message>
    <message>
        <source>AutoAdjust Units...</source>
        <translation>Ajuster les unités...</translation>
    </message>
    <message>
        <source>Select Image</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>The image could not be saved as %1</source>
        <translation>L&apos;image n&apos;a pas pu être enregistrée sous %1</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>Image files (*.png *jpg *jpeg *tif *tiff *bmp)</source>
        <translation>Fichiers image (*.png *jpg *jpeg *tif *tiff *bmp)</translation>
    </message>
</context>
<context>
    <name>EllipseItem</name>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perimeter</source>
        <translation>Périmètre</translation>
    </message>
    <message>
        <source>Radius1</source>
        <translation>Rayon 1</translation>
    </message>
    <message>
        <source>Radius2</source>
        <translation>Rayon 2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toOutCircle</source>
        <translation>en cercle circonscrit</translation>
    </message>
    <message>
        <source>toInCircle</source>
        <translation>en cercle inscrit</translation>
    </message>
    <message>
        <source>toRect</source>
        <translation>en rectangle</translation>
    </message>
</context>
<context>
    <name>FlattenItem</name>
    <message>
        <source>lock-scale</source>
        <translation>verrouiller l&apos;échelle</translation>
    </message>
    <message>
        <source>unlock-scale</source>
        <translation>déverrouiller l&apos;échelle</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>réinitialiser</translation>
    </message>
    <message>
        <source>adjust</source>
        <translation>ajuster</translation>
    </message>
</context>
<context>
    <name>Intersection</name>
    <message>
        <source>D1:</source>
        <translation>D1:</translation>
    </message>
</context>
<context>
    <name>LassoItem</name>
    <message>
        <source>Direct Mode</source>
        <translation>Mode direct</translation>
    </message>
    <message>
        <source>Segmentation Only</source>
        <translation>Segmentation seule</translation>
    </message>
</context>
<context>
    <name>LineItem</name>
    <message>
        <source>Distance1</source>
        <translation>Distance 1</translation>
    </message>
    <message>
        <source>Ang1</source>
        <translation>Angle 1</translation>
    </message>
    <message>
        <source>Ang2</source>
        <translation>Angle 2</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>noArrow</source>
        <translation>sans flèche</translation>
    </message>
    <message>
        <source>ArrowHead</source>
        <translation>Flèche au début</translation>
    </message>
    <message>
        <source>ArrowTail</source>
        <translation>Flèche à la fin</translation>
    </message>
    <message>
        <source>ArrowBoth</source>
        <translation>Flèches aux deux bouts</translation>
    </message>
    <message>
        <source>Ortho on</source>
        <translation>Orthogonal activé</translation>
    </message>
    <message>
        <source>Ortho off</source>
        <translation>Orthogonal désactivé</translation>
    </message>
</context>
<context>
    <name>NAMES</name>
    <message>
        <source>LineItem</source>
        <translation>Ligne</translation>
    </message>
    <message>
        <source>PointItem</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>AnchorPointItem</source>
        <translation>Point d&apos;ancrage</translation>
    </message>
    <message>
        <source>EllipseItem</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>CircleItem</source>
        <translation>Cercle (centre et rayon)</translation>
    </message>
    <message>
        <source>CirclePItem</source>
        <translation>Cercle (diamètre)</translation>
    </message>
    <message>
        <source>Circle3PointsItem</source>
        <translation>Cercle par 3 points</translation>
    </message>
    <message>
        <source>Arc3PointsItem</source>
        <translation>Arc par 3 points</translation>
    </message>
    <message>
        <source>CurveItem</source>
        <translation>Courbe</translation>
    </message>
    <message>
        <source>RectangleItem</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>PolygonItem</source>
        <translation>Polygone</translation>
    </message>
    <message>
        <source>PolylineItem</source>
        <translation>Ligne brisée</translation>
    </message>
    <message>
        <source>CrossItem</source>
        <translation>Croix</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Circle3</source>
        <translation>Cercle par 3 objets</translation>
    </message>
    <message>
        <source>Projection</source>
        <translation>Projection</translation>
    </message>
    <message>
        <source>Intersection</source>
        <translation>Intersection</translation>
    </message>
    <message>
        <source>Tangent</source>
        <translation>Tangente</translation>
    </message>
    <message>
        <source>eTextItem</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>ArrowItem</source>
        <translation>Flèche</translation>
    </message>
    <message>
        <source>Arrow2Item</source>
        <translation>Double flèche</translation>
    </message>
    <message>
        <source>SmileyItem</source>
        <translation>Smiley</translation>
    </message>
    <message>
        <source>PixmapItem</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>VideoItem</source>
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>RulerItem</source>
        <translation>Règle</translation>
    </message>
    <message>
        <source>StampItem</source>
        <translation>Tampon</translation>
    </message>
    <message>
        <source>Custom1</source>
        <translation>Personnalisé 1</translation>
    </message>
    <message>
        <source>CrossHItem</source>
        <translation>Réticule horizontal</translation>
    </message>
    <message>
        <source>CrossVItem</source>
        <translation>Réticule vertical</translation>
    </message>
    <message>
        <source>CircleNote</source>
        <translation>Note circulaire</translation>
    </message>
    <message>
        <source>CirclePointsItem</source>
        <translation>Cercle par N points</translation>
    </message>
    <message>
        <source>ArcPointsItem</source>
        <translation>Arc par N points</translation>
    </message>
    <message>
        <source>LassoItem</source>
        <translation>Lasso</translation>
    </message>
</context>
<context>
    <name>NameOnlyIconProvider</name>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>%1 File</source>
        <translation>Fichier %1</translation>
    </message>
</context>
<context>
    <name>PixmapItem</name>
    <message>
        <source>Select one image to add in the scene</source>
        <translation>Choisissez une image à ajouter à la scène</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>50%</source>
        <translation>50%</translation>
    </message>
    <message>
        <source>25%</source>
        <translation>25%</translation>
    </message>
    <message>
        <source>transparence</source>
        <translation>transparence</translation>
    </message>
    <message>
        <source>pixmapMatching</source>
        <translation>correspondance d&apos;image</translation>
    </message>
    <message>
        <source>pixmapCompare</source>
        <translation>comparaison d&apos;image</translation>
    </message>
</context>
<context>
    <name>PointItem</name>
    <message>
        <source>Distance1</source>
        <translation>Distance 1</translation>
    </message>
    <message>
        <source>Distance2</source>
        <translation>Distance 2</translation>
    </message>
    <message>
        <source>Angle1</source>
        <translation>Angle 1</translation>
    </message>
    <message>
        <source>Angle2</source>
        <translation>Angle 2</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perimeter</source>
        <translation>Périmètre</translation>
    </message>
</context>
<context>
    <name>PolygonItem</name>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toCircle</source>
        <translation>en cercle</translation>
    </message>
    <message>
        <source>toRect</source>
        <translation>en rectangle</translation>
    </message>
    <message>
        <source>toCurve</source>
        <translation>en courbe</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perimeter</source>
        <translation>Périmètre</translation>
    </message>
</context>
<context>
    <name>PolygonShapeItem</name>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toPolygon</source>
        <translation>en polygone</translation>
    </message>
</context>
<context>
    <name>PolylineItem</name>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toBestLine</source>
        <translation>en droite ajustée</translation>
    </message>
    <message>
        <source>toRect</source>
        <translation>en rectangle</translation>
    </message>
    <message>
        <source>toCurve</source>
        <translation>en courbe</translation>
    </message>
</context>
<context>
    <name>RectangleItem</name>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perimeter</source>
        <translation>Périmètre</translation>
    </message>
    <message>
        <source>Distance1</source>
        <translation>Distance 1</translation>
    </message>
    <message>
        <source>Distance2</source>
        <translation>Distance 2</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toInCircle</source>
        <translation>en cercle inscrit</translation>
    </message>
    <message>
        <source>toOutCircle</source>
        <translation>en cercle circonscrit</translation>
    </message>
    <message>
        <source>imageMatching</source>
        <translation>correspondance dans l&apos;image</translation>
    </message>
    <message>
        <source>pixmapMatching</source>
        <translation>correspondance d&apos;image</translation>
    </message>
    <message>
        <source>snapImageSelection...</source>
        <translation>capturer la sélection de l&apos;image...</translation>
    </message>
    <message>
        <source>snapPixMapSelection...</source>
        <translation>capturer la sélection en image...</translation>
    </message>
    <message>
        <source>transfert2PixMap</source>
        <translation>transférer en objet image</translation>
    </message>
    <message>
        <source>Select Image</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>Image files (*.png *jpg *jpeg *tif *tiff *bmp)</source>
        <translation>Fichiers image (*.png *jpg *jpeg *tif *tiff *bmp)</translation>
    </message>
    <message>
        <source>The image could not be saved as %1</source>
        <translation>L&apos;image n&apos;a pas pu être enregistrée sous %1</translation>
    </message>
</context>
<context>
    <name>RectangleItemFeret</name>
    <message>
        <source>Radius1</source>
        <translation>Rayon 1</translation>
    </message>
    <message>
        <source>Radius2</source>
        <translation>Rayon 2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toInCircle</source>
        <translation>en cercle inscrit</translation>
    </message>
    <message>
        <source>toOutCircle</source>
        <translation>en cercle circonscrit</translation>
    </message>
    <message>
        <source>imageMatching</source>
        <translation>correspondance dans l&apos;image</translation>
    </message>
    <message>
        <source>pixmapMatching</source>
        <translation>correspondance d&apos;image</translation>
    </message>
    <message>
        <source>snapImageSelection...</source>
        <translation>capturer la sélection de l&apos;image...</translation>
    </message>
    <message>
        <source>snapPixMapSelection...</source>
        <translation>capturer la sélection en image...</translation>
    </message>
    <message>
        <source>transfert2PixMap</source>
        <translation>transférer en objet image</translation>
    </message>
    <message>
        <source>Select Image</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>Image files (*.png *jpg *jpeg *tif *tiff *bmp)</source>
        <translation>Fichiers image (*.png *jpg *jpeg *tif *tiff *bmp)</translation>
    </message>
    <message>
        <source>The image could not be saved as %1</source>
        <translation>L&apos;image n&apos;a pas pu être enregistrée sous %1</translation>
    </message>
</context>
<context>
    <name>RulerItem</name>
    <message>
        <source>x1</source>
        <translation>x1</translation>
    </message>
    <message>
        <source>x10</source>
        <translation>x10</translation>
    </message>
</context>
<context>
    <name>SmileyItem</name>
    <message>
        <source>Select one image to add in the scene</source>
        <translation>Choisissez une image à ajouter à la scène</translation>
    </message>
    <message>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <source>16x16</source>
        <translation>16x16</translation>
    </message>
    <message>
        <source>32x32</source>
        <translation>32x32</translation>
    </message>
    <message>
        <source>64x64</source>
        <translation>64x64</translation>
    </message>
    <message>
        <source>128x128</source>
        <translation>128x128</translation>
    </message>
    <message>
        <source>transparence</source>
        <translation>transparence</translation>
    </message>
</context>
<context>
    <name>StampItem</name>
    <message>
        <source>Value?</source>
        <translation>Valeur ?</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Largeur</translation>
    </message>
</context>
<context>
    <name>TextEdit</name>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Gras</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Italique</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+I</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
</context>
<context>
    <name>TextItemDialog</name>
    <message>
        <source>%1 - %2 Text Item</source>
        <translation>%1 - %2 Objet texte</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
</context>
<context>
    <name>VickersPItem</name>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>toCircle</source>
        <translation>en cercle</translation>
    </message>
    <message>
        <source>toRect</source>
        <translation>en rectangle</translation>
    </message>
    <message>
        <source>High Precision</source>
        <translation>Haute précision</translation>
    </message>
    <message>
        <source>Std Precision</source>
        <translation>Précision standard</translation>
    </message>
</context>
</TS>
