<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>AboutDlg</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Versioning Info</source>
        <translation>Informations de version</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>For support, please contact your local Brennax Sales Representative</source>
        <translation>Pour toute assistance, contactez votre représentant commercial Brennax</translation>
    </message>
    <message>
        <source>Library:</source>
        <translation>Bibliothèque :</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom :</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Build Date:</source>
        <translation>Date de compilation :</translation>
    </message>
    <message>
        <source>Signature:</source>
        <translation>Signature :</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>Analysis</source>
        <translation>Analyse</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Rapport</translation>
    </message>
    <message>
        <source>FrameWork</source>
        <translation>Socle</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>mise à jour</translation>
    </message>
    <message>
        <source>Update site unreachable</source>
        <translation>Site de mise à jour injoignable</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>ATTENTION</translation>
    </message>
    <message>
        <source>No Update available</source>
        <translation>Aucune mise à jour disponible</translation>
    </message>
    <message>
        <source>New version of Quantivue</source>
        <translation>Nouvelle version de Quantivue</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>OUI</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NON</translation>
    </message>
</context>
<context>
    <name>AdminPasswordDialog</name>
    <message>
        <source>Administrator Password</source>
        <translation>Mot de passe administrateur</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Nouveau mot de passe</translation>
    </message>
    <message>
        <source>Repeat it</source>
        <translation>Confirmez-le</translation>
    </message>
    <message>
        <source>The two entries differ</source>
        <translation>Les deux saisies diffèrent</translation>
    </message>
    <message>
        <source>The password could not be written to %1</source>
        <translation>Le mot de passe n&apos;a pas pu être enregistré dans %1</translation>
    </message>
</context>
<context>
    <name>CVNdialog</name>
    <message>
        <source>Document Selector</source>
        <translation>Sélecteur de documents</translation>
    </message>
    <message>
        <source>Current Document :</source>
        <translation>Document courant :</translation>
    </message>
    <message>
        <source>Select Document Directory</source>
        <translation>Choisir le dossier des documents</translation>
    </message>
</context>
<context>
    <name>Calibration</name>
    <message>
        <source>Calibration</source>
        <translation>Étalonnage</translation>
    </message>
    <message>
        <source>The calibration file %1 cannot be loaded: %2.
The current calibration is kept.</source>
        <translation>Le fichier d&apos;étalonnage %1 ne peut pas être chargé : %2.
L&apos;étalonnage en cours est conservé.</translation>
    </message>
    <message>
        <source>Saving File Failed</source>
        <translation>Échec de l&apos;enregistrement du fichier</translation>
    </message>
    <message>
        <source>the file cannot be opened</source>
        <translation>le fichier ne peut pas être ouvert</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>le fichier ne peut pas être lu (%1)</translation>
    </message>
    <message>
        <source>it is not a calibration file</source>
        <translation>ce n&apos;est pas un fichier d&apos;étalonnage</translation>
    </message>
    <message>
        <source>it holds no calibration</source>
        <translation>il ne contient aucun étalonnage</translation>
    </message>
    <message>
        <source>its unit of length &quot;%1&quot; is unknown</source>
        <translation>son unité de longueur « %1 » est inconnue</translation>
    </message>
    <message>
        <source>its calibration factor is missing or not positive</source>
        <translation>son facteur d&apos;étalonnage est absent ou n&apos;est pas positif</translation>
    </message>
    <message>
        <source>The calibration file %1 asks for &quot;%2&quot; decimals; %3 are used (%4 to %5).</source>
        <translation>Le fichier d&apos;étalonnage %1 demande « %2 » décimales ; %3 sont utilisées (de %4 à %5).</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>This calibration file already exist.
Do you want to save it anyway?</source>
        <translation>Ce fichier d&apos;étalonnage existe déjà.
Voulez-vous l&apos;enregistrer quand même ?</translation>
    </message>
    <message>
        <source>Select Calibration file</source>
        <translation>Choisir un fichier d&apos;étalonnage</translation>
    </message>
    <message>
        <source>Document-Calibration ((*cal)</source>
        <translation>Document d&apos;étalonnage ((*cal)</translation>
    </message>
</context>
<context>
    <name>ComponentsDialog</name>
    <message>
        <source>CustomizeVideo Components</source>
        <translation>Personnaliser les composants vidéo</translation>
    </message>
    <message>
        <source>Discarded Components</source>
        <translation>Composants écartés</translation>
    </message>
    <message>
        <source>Detected Components</source>
        <translation>Composants détectés</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
</context>
<context>
    <name>CoreAPPSettings</name>
    <message>
        <source>core settings</source>
        <translation>réglages de base</translation>
    </message>
    <message>
        <source>Base Settings</source>
        <translation>Réglages de base</translation>
    </message>
    <message>
        <source>Documents Path</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>where documents should be saved/retrieved</source>
        <translation>où enregistrer et retrouver les documents</translation>
    </message>
    <message>
        <source>Images Path</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>where images should be saved/retrieved</source>
        <translation>où enregistrer et retrouver les images</translation>
    </message>
    <message>
        <source>User Path</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>per user specific folder</source>
        <translation>dossier propre à chaque utilisateur</translation>
    </message>
    <message>
        <source>Application Style</source>
        <translation>Style général</translation>
    </message>
    <message>
        <source>default overall appearence</source>
        <translation>apparence générale par défaut</translation>
    </message>
    <message>
        <source>ToolBar Style</source>
        <translation>Barres d&apos;outils</translation>
    </message>
    <message>
        <source>using regular clic-menu or auto-pop-up</source>
        <translation>menu au clic ou menu surgissant</translation>
    </message>
    <message>
        <source>popup</source>
        <translation>surgissant</translation>
    </message>
    <message>
        <source>menus</source>
        <translation>menus</translation>
    </message>
    <message>
        <source>Report Model</source>
        <translation>Modèle rapport</translation>
    </message>
    <message>
        <source>model for print / pdf</source>
        <translation>modèle pour l&apos;impression / le PDF</translation>
    </message>
    <message>
        <source>standard</source>
        <translation>standard</translation>
    </message>
    <message>
        <source>minimal</source>
        <translation>minimal</translation>
    </message>
    <message>
        <source>custom</source>
        <translation>personnalisé</translation>
    </message>
    <message>
        <source>Extend Settings</source>
        <translation>Réglages étendus</translation>
    </message>
    <message>
        <source>Auto Active State</source>
        <translation>Maintien actif auto</translation>
    </message>
    <message>
        <source>default power strategy</source>
        <translation>gestion de l&apos;alimentation par défaut</translation>
    </message>
    <message>
        <source>EmbeddedScreen</source>
        <translation>Écran intégré</translation>
    </message>
    <message>
        <source>default FullSCreen policy</source>
        <translation>comportement plein écran par défaut</translation>
    </message>
    <message>
        <source>vW ratio</source>
        <translation>Rapport AV</translation>
    </message>
    <message>
        <source>virtual-workshop sizing from 50% to 200%</source>
        <translation>taille de l&apos;atelier virtuel de 50% à 200%</translation>
    </message>
    <message>
        <source>Grid Width</source>
        <translation>Larg. grille</translation>
    </message>
    <message>
        <source>default grid size element width</source>
        <translation>largeur par défaut d&apos;une case de la grille</translation>
    </message>
    <message>
        <source>Grid Height</source>
        <translation>Haut. grille</translation>
    </message>
    <message>
        <source>default grid size element height</source>
        <translation>hauteur par défaut d&apos;une case de la grille</translation>
    </message>
    <message>
        <source>#Objects</source>
        <translation>Nb objets</translation>
    </message>
    <message>
        <source>default maximum retreived elements</source>
        <translation>nombre maximal d&apos;éléments retenus par défaut</translation>
    </message>
    <message>
        <source>#area</source>
        <translation>Aire min.</translation>
    </message>
    <message>
        <source>default minimum aera retreived elements</source>
        <translation>aire minimale par défaut des éléments retenus</translation>
    </message>
    <message>
        <source>Color &amp;&amp; Mark Settings</source>
        <translation>Réglages couleurs &amp;&amp; repères</translation>
    </message>
    <message>
        <source>color</source>
        <translation>couleur</translation>
    </message>
    <message>
        <source>default drawing color</source>
        <translation>couleur de tracé par défaut</translation>
    </message>
    <message>
        <source>ColorPicker</source>
        <translation>Pipette</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Objet</translation>
    </message>
    <message>
        <source>default base-grid color</source>
        <translation>couleur par défaut de la grille</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Grille</translation>
    </message>
    <message>
        <source>default color for Lock</source>
        <translation>couleur par défaut des objets verrouillés</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Bloqué</translation>
    </message>
    <message>
        <source>default color for Unlock</source>
        <translation>couleur par défaut des objets déverrouillés</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Libre</translation>
    </message>
    <message>
        <source>default mouse-cross color</source>
        <translation>couleur par défaut du réticule de la souris</translation>
    </message>
    <message>
        <source>Cross</source>
        <translation>Réticule</translation>
    </message>
    <message>
        <source>Mark Size</source>
        <translation>Repères</translation>
    </message>
    <message>
        <source>default Tool-Anchor size</source>
        <translation>taille par défaut des poignées d&apos;outil</translation>
    </message>
    <message>
        <source>Precision</source>
        <translation>Précision</translation>
    </message>
    <message>
        <source>default numerical precision</source>
        <translation>précision numérique par défaut</translation>
    </message>
    <message>
        <source>Misc Settings</source>
        <translation>Réglages divers</translation>
    </message>
    <message>
        <source>JPEG Factor</source>
        <translation>Fact. JPEG</translation>
    </message>
    <message>
        <source>compression factor from 25 to 90. Baseline is 75</source>
        <translation>facteur de compression de 25 à 90. Valeur de référence : 75</translation>
    </message>
    <message>
        <source>TIFF Mode</source>
        <translation>Mode TIFF</translation>
    </message>
    <message>
        <source>not yet available</source>
        <translation>pas encore disponible</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>still image format</source>
        <translation>format des images fixes</translation>
    </message>
    <message>
        <source>Report Header...</source>
        <translation>En-tête du rapport...</translation>
    </message>
    <message>
        <source>APPLY</source>
        <translation>APPLIQUER</translation>
    </message>
    <message>
        <source>Memory Stats</source>
        <translation>Statistiques mémoire</translation>
    </message>
    <message>
        <source>Memory Used</source>
        <translation>Mémoire utilisée</translation>
    </message>
    <message>
        <source>MemoryVirtual</source>
        <translation>Mémoire virtuelle</translation>
    </message>
    <message>
        <source>Memory Free (virtual)</source>
        <translation>Mémoire libre (virtuelle)</translation>
    </message>
    <message>
        <source>MemoryRvsr</source>
        <translation>Mémoire réservée</translation>
    </message>
    <message>
        <source>Working Size</source>
        <translation>Taille de travail</translation>
    </message>
    <message>
        <source>Working Peak</source>
        <translation>Pic de travail</translation>
    </message>
    <message>
        <source>Sys Cache</source>
        <translation>Cache système</translation>
    </message>
    <message>
        <source>Kernel Total</source>
        <translation>Total noyau</translation>
    </message>
    <message>
        <source>Buffering Used</source>
        <translation>Tampons</translation>
    </message>
    <message>
        <source>Commit Total</source>
        <translation>Total engagé</translation>
    </message>
    <message>
        <source>CommitLimit</source>
        <translation>Lim. engagée</translation>
    </message>
    <message>
        <source>CommitPeak</source>
        <translation>Pic engagé</translation>
    </message>
    <message>
        <source>Handle Count</source>
        <translation>Descripteurs</translation>
    </message>
    <message>
        <source>Thread Count</source>
        <translation>Fils d&apos;exéc.</translation>
    </message>
    <message>
        <source>Process Count</source>
        <translation>Processus</translation>
    </message>
</context>
<context>
    <name>CsvReader</name>
    <message>
        <source>CsvReader</source>
        <translation>Éditeur CSV</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Delimiter</source>
        <translation>Séparateur</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Ouvrir</translation>
    </message>
    <message>
        <source>&lt; ; &gt;</source>
        <translation>&lt; ; &gt;</translation>
    </message>
    <message>
        <source>&lt; , &gt;</source>
        <translation>&lt; , &gt;</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>&amp;SaveAs</source>
        <translation>Enregistrer &amp;sous</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>csv-xls Editor</source>
        <translation>Éditeur csv-xls</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>Impossible d&apos;écrire %1</translation>
    </message>
    <message>
        <source>Open CSV - XLS  file</source>
        <translation>Ouvrir un fichier CSV - XLS</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 ne peut pas être ouvert : %2</translation>
    </message>
    <message>
        <source>csv-xls Editor:</source>
        <translation>Éditeur csv-xls :</translation>
    </message>
    <message>
        <source>%1 is damaged or is no workbook: no sheet could be read from it</source>
        <translation>%1 est endommagé ou n&apos;est pas un classeur : aucune feuille n&apos;a pu en être lue</translation>
    </message>
    <message>
        <source>No sheet &quot;Sheet1&quot; could be read from %1</source>
        <translation>Aucune feuille « Sheet1 » n&apos;a pu être lue dans %1</translation>
    </message>
    <message>
        <source>Select CSV</source>
        <translation>Choisir un fichier CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fichiers CSV (*.csv)</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>supprimer</translation>
    </message>
    <message>
        <source>new</source>
        <translation>nouveau</translation>
    </message>
    <message>
        <source>The table has changed. Save it?</source>
        <translation>Le tableau a été modifié. L&apos;enregistrer ?</translation>
    </message>
</context>
<context>
    <name>DXFdialog</name>
    <message>
        <source>DXF Selector</source>
        <translation>Sélecteur DXF</translation>
    </message>
    <message>
        <source>Current DXF :</source>
        <translation>DXF courant :</translation>
    </message>
    <message>
        <source>Select DXF Directory</source>
        <translation>Choisir le dossier DXF</translation>
    </message>
    <message>
        <source>This drawing cannot be read.</source>
        <translation>Ce dessin ne peut pas être lu.</translation>
    </message>
</context>
<context>
    <name>DockToolBar</name>
    <message>
        <source>FullScale</source>
        <translation>Taille réelle</translation>
    </message>
    <message>
        <source>FitIn</source>
        <translation>Ajuster</translation>
    </message>
    <message>
        <source>TableView</source>
        <translation>Tableau</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Grille</translation>
    </message>
    <message>
        <source>Alternate View</source>
        <translation>Vue secondaire</translation>
    </message>
    <message>
        <source>Bars</source>
        <translation>Barres</translation>
    </message>
    <message>
        <source>CrossHair</source>
        <translation>Réticule</translation>
    </message>
</context>
<context>
    <name>FileParser</name>
    <message>
        <source>the document</source>
        <translation>le document</translation>
    </message>
    <message>
        <source>Loading file</source>
        <translation>Chargement du fichier</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 ne peut pas être ouvert : %2</translation>
    </message>
    <message>
        <source>%1 is not a readable document: %2</source>
        <translation>%1 n&apos;est pas un document lisible : %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened: it holds more than %L2 items, the most a document may hold.</source>
        <translation>%1 ne peut pas être ouvert : il contient plus de %L2 objets, le maximum qu&apos;un document peut contenir.</translation>
    </message>
    <message>
        <source>%1 is not a readable document (line %2, column %3: %4)</source>
        <translation>%1 n&apos;est pas un document lisible (ligne %2, colonne %3 : %4)</translation>
    </message>
    <message>
        <source>%1 is not a measurement document (its root is &quot;%2&quot;)</source>
        <translation>%1 n&apos;est pas un document de mesure (sa racine est « %2 »)</translation>
    </message>
    <message>
        <source>%1 holds no scene</source>
        <translation>%1 ne contient aucune scène</translation>
    </message>
    <message>
        <source>The background image of %1 (%2 x %3 pixels) exceeds the image size limit of %4 MB</source>
        <translation>L&apos;image de fond de %1 (%2 x %3 pixels) dépasse la taille limite d&apos;image de %4 Mo</translation>
    </message>
    <message>
        <source>The background image of %1 cannot be read: %2</source>
        <translation>L&apos;image de fond de %1 ne peut pas être lue : %2</translation>
    </message>
    <message>
        <source>There is no scene to read %1 into</source>
        <translation>Il n&apos;y a pas de scène dans laquelle lire %1</translation>
    </message>
    <message>
        <source>The calibration in %1 cannot be used; the calibration in use is kept.</source>
        <translation>L&apos;étalonnage de %1 ne peut pas être utilisé ; l&apos;étalonnage en cours est conservé.</translation>
    </message>
    <message>
        <source>%1 (leading to %2)</source>
        <translation>%1 (menant à %2)</translation>
    </message>
    <message>
        <source>This document names pictures outside its folder: %1. Load them?</source>
        <translation>Ce document désigne des images hors de son dossier : %1. Les charger ?</translation>
    </message>
    <message>
        <source>Pictures named by %1 were not found: %2.</source>
        <translation>Des images désignées par %1 sont introuvables : %2.</translation>
    </message>
    <message>
        <source>The pictures of %1 take more than the %2 MB a document&apos;s pictures may take together; these are shown as placeholders: %3.</source>
        <translation>Les images de %1 occupent plus que les %2 Mo permis pour l&apos;ensemble des images d&apos;un document ; celles-ci sont remplacées par un espace réservé : %3.</translation>
    </message>
    <message>
        <source>Items of kinds this program does not know were left out of %1: %2.
Saving the document now loses them.</source>
        <translation>Des objets de types inconnus de ce programme ont été écartés de %1 : %2.
Enregistrer le document maintenant les fait perdre.</translation>
    </message>
    <message>
        <source>Items whose coordinates or values are not finite numbers were left out of %1: %2.
Saving the document now loses them.</source>
        <translation>Des objets dont les coordonnées ou les valeurs ne sont pas des nombres finis ont été écartés de %1 : %2.
Enregistrer le document maintenant les fait perdre.</translation>
    </message>
</context>
<context>
    <name>Form</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Distance Val</source>
        <translation>Distance (val.)</translation>
    </message>
    <message>
        <source>Distance Px</source>
        <translation>Distance (px)</translation>
    </message>
    <message>
        <source>UnitNAME</source>
        <translation>Unité</translation>
    </message>
    <message>
        <source>Unit VAL</source>
        <translation>Valeur unité</translation>
    </message>
    <message>
        <source>UnitPX</source>
        <translation>Unité px</translation>
    </message>
    <message>
        <source>OpNAME</source>
        <translation>Opérateur</translation>
    </message>
    <message>
        <source>OpDATE</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>msNAME</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>msMODE</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>msHEAD</source>
        <translation>Tête</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Caméra</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>N° série</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Objectif</translation>
    </message>
    <message>
        <source>Focal</source>
        <translation>Focale</translation>
    </message>
    <message>
        <source>ZoomPos</source>
        <translation>Pos. zoom</translation>
    </message>
    <message>
        <source>FocusPos</source>
        <translation>Pos. mise au point</translation>
    </message>
    <message>
        <source>DistPos</source>
        <translation>Pos. distance</translation>
    </message>
</context>
<context>
    <name>FunctorsDialog</name>
    <message>
        <source>Customize Functors</source>
        <translation>Personnaliser les fonctions</translation>
    </message>
    <message>
        <source>Current Functors</source>
        <translation>Fonctions actuelles</translation>
    </message>
    <message>
        <source>Choosen Functors</source>
        <translation>Fonctions choisies</translation>
    </message>
    <message>
        <source>Restore All</source>
        <translation>Tout rétablir</translation>
    </message>
</context>
<context>
    <name>GammaAndLevels</name>
    <message>
        <source>Luminosity</source>
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>RedChannel</source>
        <translation>Canal rouge</translation>
    </message>
    <message>
        <source>GreenChannel</source>
        <translation>Canal vert</translation>
    </message>
    <message>
        <source>BlueChannel</source>
        <translation>Canal bleu</translation>
    </message>
    <message>
        <source>ColorChannel</source>
        <translation>Canaux couleur</translation>
    </message>
    <message>
        <source>tresh_Levels</source>
        <translation>niveaux_seuil</translation>
    </message>
</context>
<context>
    <name>LengthUnits</name>
    <message>
        <source>Micron</source>
        <translation>Micron</translation>
    </message>
    <message>
        <source>Millimeter</source>
        <translation>Millimètre</translation>
    </message>
    <message>
        <source>Centimeter</source>
        <translation>Centimètre</translation>
    </message>
    <message>
        <source>Inch</source>
        <translation>Pouce</translation>
    </message>
    <message>
        <source>Feet</source>
        <translation>Pied</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Points</translation>
    </message>
</context>
<context>
    <name>LevelsDialog</name>
    <message>
        <source>Levels and Gamma</source>
        <translation>Niveaux et gamma</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body style=&quot; white-space: pre-wrap; font-family:Sans Serif; font-size:9pt; font-weight:400; font-style:normal; text-decoration:none;&quot;&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Adjust Color Levels&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body style=&quot; white-space: pre-wrap; font-family:Sans Serif; font-size:9pt; font-weight:400; font-style:normal; text-decoration:none;&quot;&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Ajuster les niveaux de couleur&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body style=&quot; white-space: pre-wrap; font-family:Sans Serif; font-size:9pt; font-weight:400; font-style:normal; text-decoration:none;&quot;&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Input Levels&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body style=&quot; white-space: pre-wrap; font-family:Sans Serif; font-size:9pt; font-weight:400; font-style:normal; text-decoration:none;&quot;&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Niveaux d&apos;entrée&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use ROI</source>
        <translation>Utiliser la zone d&apos;intérêt</translation>
    </message>
    <message>
        <source>Preserve</source>
        <translation>Conserver</translation>
    </message>
    <message>
        <source>Clip black</source>
        <translation>Écrêter le noir</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Clip White</source>
        <translation>Écrêter le blanc</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body style=&quot; white-space: pre-wrap; font-family:Sans Serif; font-size:9pt; font-weight:400; font-style:normal; text-decoration:none;&quot;&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Output Levels&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;/head&gt;&lt;body style=&quot; white-space: pre-wrap; font-family:Sans Serif; font-size:9pt; font-weight:400; font-style:normal; text-decoration:none;&quot;&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Niveaux de sortie&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>FitIn</source>
        <translation>Ajuster</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>User Name </source>
        <translation>Nom d&apos;utilisateur </translation>
    </message>
    <message>
        <source>Password </source>
        <translation>Mot de passe </translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Choose Identifier or Add new entry (starting with capital letter).This defines your Preferences and Settings</source>
        <translation>Choisissez un identifiant ou ajoutez-en un (commençant par une majuscule). Il détermine vos préférences et vos réglages</translation>
    </message>
    <message>
        <source>Enter Password for Administrator Mode</source>
        <translation>Saisissez le mot de passe du mode administrateur</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>untitled</source>
        <translation>sans-titre</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>Calib</source>
        <translation>Étalonnage</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>LibImages</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>WShed</source>
        <translation>Segmentation</translation>
    </message>
    <message>
        <source>MFocus</source>
        <translation>Multifocus</translation>
    </message>
    <message>
        <source>Hardness</source>
        <translation>Dureté</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Caméra</translation>
    </message>
    <message>
        <source>Scale x%1</source>
        <translation>Échelle x%1</translation>
    </message>
    <message>
        <source>%1[*] - %2[*] - %3[*]</source>
        <translation>%1[*] - %2[*] - %3[*]</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>This document has been modified.
Do you want to save your changes?</source>
        <translation>Ce document a été modifié.
Voulez-vous enregistrer vos modifications ?</translation>
    </message>
    <message>
        <source>The settings could not be saved in %1</source>
        <translation>Les réglages n&apos;ont pas pu être enregistrés dans %1</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>HTTP server: port %1 unavailable</source>
        <translation>Serveur HTTP : port %1 indisponible</translation>
    </message>
    <message>
        <source>ConfigApp</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>You need to restart application to apply changes</source>
        <translation>Redémarrez l&apos;application pour appliquer les modifications</translation>
    </message>
    <message>
        <source>Shortcuts Updated</source>
        <translation>Raccourcis mis à jour</translation>
    </message>
    <message>
        <source>These keys belong to several actions and do nothing: %1</source>
        <translation>Ces touches appartiennent à plusieurs actions et ne font rien : %1</translation>
    </message>
    <message>
        <source>Components</source>
        <translation>Composants</translation>
    </message>
    <message>
        <source>Error loading file %1</source>
        <translation>Erreur au chargement du fichier %1</translation>
    </message>
    <message>
        <source>Loading file</source>
        <translation>Chargement du fichier</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>There are existing mesure items, what do you want to do?</source>
        <translation>Des objets de mesure existent déjà, que voulez-vous faire ?</translation>
    </message>
    <message>
        <source>clear mesure items</source>
        <translation>effacer les objets de mesure</translation>
    </message>
    <message>
        <source>update image</source>
        <translation>mettre à jour l&apos;image</translation>
    </message>
    <message>
        <source>The picture (%1 x %2 pixels) is larger than the %3 MB limit</source>
        <translation>L&apos;image (%1 x %2 pixels) dépasse la limite de %3 Mo</translation>
    </message>
    <message>
        <source>%1 is in the %2 format, not %3 as its name says: opened as %2</source>
        <translation>%1 est au format %2, et non %3 comme l&apos;indique son nom : ouvert en %2</translation>
    </message>
    <message>
        <source>%1 is incomplete: the end of the picture is missing, and its lower part is made up by the decoder</source>
        <translation>%1 est incomplet : la fin de l&apos;image manque, et sa partie basse est inventée par le décodeur</translation>
    </message>
    <message>
        <source>Select Doc</source>
        <translation>Choisir un document</translation>
    </message>
    <message>
        <source>Document files (*.cvn)</source>
        <translation>Fichiers document (*.cvn)</translation>
    </message>
    <message>
        <source>Saving Document</source>
        <translation>Enregistrement du document</translation>
    </message>
    <message>
        <source>Error saving Document file %1</source>
        <translation>Erreur à l&apos;enregistrement du document %1</translation>
    </message>
    <message>
        <source>There is no image.</source>
        <translation>Il n&apos;y a pas d&apos;image.</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>Le fichier n&apos;a pas pu être écrit.</translation>
    </message>
    <message>
        <source>Saving Image</source>
        <translation>Enregistrement de l&apos;image</translation>
    </message>
    <message>
        <source>Error saving image file %1</source>
        <translation>Erreur à l&apos;enregistrement de l&apos;image %1</translation>
    </message>
    <message>
        <source>Select Image</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>Document files (*.png *jpg *jpeg *tif *tiff *bmp)</source>
        <translation>Fichiers image (*.png *jpg *jpeg *tif *tiff *bmp)</translation>
    </message>
    <message>
        <source>snapshot</source>
        <translation>snapshot</translation>
    </message>
    <message>
        <source>snap</source>
        <translation>snap</translation>
    </message>
    <message>
        <source>&amp;%1 %2</source>
        <translation>&amp;%1 %2</translation>
    </message>
    <message>
        <source>DXF</source>
        <translation>DXF</translation>
    </message>
    <message>
        <source>No Valid Object available !!!</source>
        <translation>Aucun objet valide disponible !!!</translation>
    </message>
    <message>
        <source>No Valid Calibration available !!!</source>
        <translation>Aucun étalonnage valide disponible !!!</translation>
    </message>
    <message>
        <source>Select DXF</source>
        <translation>Choisir un fichier DXF</translation>
    </message>
    <message>
        <source>Document files (*.dxf)</source>
        <translation>Fichiers DXF (*.dxf)</translation>
    </message>
    <message>
        <source>The drawing could not be written to %1; an existing file was left as it was.</source>
        <translation>Le dessin n&apos;a pas pu être écrit dans %1 ; un fichier existant a été laissé tel quel.</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Exit the application</source>
        <translation>Quitter l&apos;application</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Read Doc</source>
        <translation>Lire un document</translation>
    </message>
    <message>
        <source>GUI Read Doc</source>
        <translation>Lire un document (sélecteur)</translation>
    </message>
    <message>
        <source>GUI Read DXF</source>
        <translation>Lire un DXF (sélecteur)</translation>
    </message>
    <message>
        <source>GUI Import Doc</source>
        <translation>Importer un document (sélecteur)</translation>
    </message>
    <message>
        <source>Import Doc</source>
        <translation>Importer un document</translation>
    </message>
    <message>
        <source>Save Doc</source>
        <translation>Enregistrer le document</translation>
    </message>
    <message>
        <source>Instant Image</source>
        <translation>Image instantanée</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>Enregistrer l&apos;image</translation>
    </message>
    <message>
        <source>Save DXF</source>
        <translation>Enregistrer en DXF</translation>
    </message>
    <message>
        <source>Save PDF</source>
        <translation>Enregistrer en PDF</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Exporter en CSV</translation>
    </message>
    <message>
        <source>Export XLS</source>
        <translation>Exporter en XLS</translation>
    </message>
    <message>
        <source>Print Doc</source>
        <translation>Imprimer le document</translation>
    </message>
    <message>
        <source>dialogCalibration</source>
        <translation>Dialogue d&apos;étalonnage</translation>
    </message>
    <message>
        <source>table View</source>
        <translation>Tableau des résultats</translation>
    </message>
    <message>
        <source>alternate View</source>
        <translation>Vue secondaire</translation>
    </message>
    <message>
        <source>MM-Fullscreen</source>
        <translation>Plein écran multi-moniteur</translation>
    </message>
    <message>
        <source>2nd Monitor Fullscreen</source>
        <translation>Plein écran sur le 2e moniteur</translation>
    </message>
    <message>
        <source>V-Workshop</source>
        <translation>Atelier virtuel</translation>
    </message>
    <message>
        <source>Virtual Workshop</source>
        <translation>Atelier virtuel</translation>
    </message>
    <message>
        <source>FullScale</source>
        <translation>Taille réelle</translation>
    </message>
    <message>
        <source>FitScale</source>
        <translation>Ajuster à la fenêtre</translation>
    </message>
    <message>
        <source>Zoom+</source>
        <translation>Zoom+</translation>
    </message>
    <message>
        <source>Zoom-</source>
        <translation>Zoom-</translation>
    </message>
    <message>
        <source>ToolBar Show/Hide</source>
        <translation>Afficher/masquer la barre d&apos;outils</translation>
    </message>
    <message>
        <source>ToolBar Float/Fixed</source>
        <translation>Barre d&apos;outils flottante/fixe</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>Functors</source>
        <translation>Fonctions</translation>
    </message>
    <message>
        <source>ToolBars</source>
        <translation>Barres d&apos;outils</translation>
    </message>
    <message>
        <source>Video_Interfaces</source>
        <translation>Interfaces_vidéo</translation>
    </message>
    <message>
        <source>eMail</source>
        <translation>Courriel</translation>
    </message>
    <message>
        <source>Reset Selection</source>
        <translation>Réinitialiser la sélection</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <source>Create Template</source>
        <translation>Créer un modèle</translation>
    </message>
    <message>
        <source>Create ShapeArea Template</source>
        <translation>Créer un modèle de contour</translation>
    </message>
    <message>
        <source>ShapeArea-Template to DXF</source>
        <translation>Modèle de contour vers DXF</translation>
    </message>
    <message>
        <source>Undelete Delete</source>
        <translation>Annuler la suppression</translation>
    </message>
    <message>
        <source>Clear Tools</source>
        <translation>Effacer les outils</translation>
    </message>
    <message>
        <source>Clear Constructors</source>
        <translation>Effacer les constructions</translation>
    </message>
    <message>
        <source>Clear Notes</source>
        <translation>Effacer les notes</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Select Tools</source>
        <translation>Sélectionner les outils</translation>
    </message>
    <message>
        <source>Select Points</source>
        <translation>Sélectionner les points</translation>
    </message>
    <message>
        <source>Select GenPoints</source>
        <translation>Sélectionner les points générés</translation>
    </message>
    <message>
        <source>Select GeneratedPoints</source>
        <translation>Sélectionner les points générés</translation>
    </message>
    <message>
        <source>Select Notes</source>
        <translation>Sélectionner les notes</translation>
    </message>
    <message>
        <source>Select Mesures</source>
        <translation>Sélectionner les mesures</translation>
    </message>
    <message>
        <source>Create Notes</source>
        <translation>Créer des notes</translation>
    </message>
    <message>
        <source>Show/Hide Text</source>
        <translation>Afficher/masquer le texte</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Video Device</source>
        <translation>Périphérique vidéo</translation>
    </message>
    <message>
        <source>Video Command</source>
        <translation>Commande vidéo</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Étalonnage</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Sélection</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Sélectionner</translation>
    </message>
    <message>
        <source>Align Notes</source>
        <translation>Aligner les notes</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Gauche</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Droite</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>ParentCenter</source>
        <translation>Centre du parent</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Utils</source>
        <translation>Utilitaires</translation>
    </message>
    <message>
        <source>Administrator Password...</source>
        <translation>Mot de passe administrateur...</translation>
    </message>
    <message>
        <source>Change the administrator password</source>
        <translation>Changer le mot de passe administrateur</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>No program opens %1</source>
        <translation>Aucun programme n&apos;ouvre %1</translation>
    </message>
    <message>
        <source>NATIVE NAMES are used</source>
        <translation>Les NOMS D&apos;ORIGINE sont utilisés</translation>
    </message>
    <message>
        <source>Rescan</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Vérifier</translation>
    </message>
    <message>
        <source>Delete the calibration file %1 ?</source>
        <translation>Supprimer le fichier d&apos;étalonnage %1 ?</translation>
    </message>
    <message>
        <source>The calibration file %1 could not be deleted: %2</source>
        <translation>Le fichier d&apos;étalonnage %1 n&apos;a pas pu être supprimé : %2</translation>
    </message>
    <message>
        <source>Print/Pdf Preview</source>
        <translation>Aperçu avant impression/PDF</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>Impossible d&apos;écrire %1</translation>
    </message>
    <message>
        <source>Administrator</source>
        <translation>Administrateur</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>User mode only: the password file %1 holds no valid entry; the administrator sets a password again with &quot;Optrix --set-admin-password&quot;</source>
        <translation>Mode utilisateur seulement : le fichier de mots de passe %1 ne contient aucune entrée valide ; l&apos;administrateur définit à nouveau un mot de passe avec « Optrix --set-admin-password »</translation>
    </message>
    <message>
        <source> Administrator Mode </source>
        <translation> Mode administrateur </translation>
    </message>
    <message>
        <source> User Mode </source>
        <translation> Mode utilisateur </translation>
    </message>
    <message>
        <source>User mode opened: the password is not the administrator&apos;s</source>
        <translation>Mode utilisateur ouvert : ce mot de passe n&apos;est pas celui de l&apos;administrateur</translation>
    </message>
    <message>
        <source>Administrator password changed</source>
        <translation>Mot de passe administrateur modifié</translation>
    </message>
    <message>
        <source>Folder created as empty</source>
        <translation>Dossier créé vide</translation>
    </message>
    <message>
        <source>Smiley</source>
        <translation>Smileys</translation>
    </message>
    <message>
        <source>Documentation</source>
        <translation>Documentation</translation>
    </message>
    <message>
        <source>%1 could not be copied</source>
        <translation>%1 n&apos;a pas pu être copié</translation>
    </message>
    <message>
        <source>Visca Config</source>
        <translation>Configuration VISCA</translation>
    </message>
    <message>
        <source>no serial port chosen (unattended start)</source>
        <translation>aucun port série choisi (démarrage sans opérateur)</translation>
    </message>
    <message>
        <source>Recorder</source>
        <translation>Enregistreur</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Device VideoInterface failed :</source>
        <translation>Échec de l&apos;interface vidéo du périphérique :</translation>
    </message>
    <message>
        <source>Device init failed: </source>
        <translation>Échec de l&apos;initialisation du périphérique : </translation>
    </message>
    <message>
        <source>Video Module Started</source>
        <translation>Module vidéo démarré</translation>
    </message>
    <message>
        <source>Video Module Stopped</source>
        <translation>Module vidéo arrêté</translation>
    </message>
    <message>
        <source>Video Module Suspended</source>
        <translation>Module vidéo suspendu</translation>
    </message>
    <message>
        <source>Video Module quitting</source>
        <translation>Module vidéo en cours de fermeture</translation>
    </message>
    <message>
        <source>Video Module internal change</source>
        <translation>Changement interne du module vidéo</translation>
    </message>
    <message>
        <source>Video Module Error</source>
        <translation>Erreur du module vidéo</translation>
    </message>
    <message>
        <source>clear mesure items </source>
        <translation>effacer les objets de mesure </translation>
    </message>
    <message>
        <source>DEVICEREMOVE</source>
        <translation>RETRAIT DE PÉRIPHÉRIQUE</translation>
    </message>
    <message>
        <source>Terminate Acquisition ?</source>
        <translation>Arrêter l&apos;acquisition ?</translation>
    </message>
    <message>
        <source>TerminateError</source>
        <translation>Arrêt sur erreur</translation>
    </message>
</context>
<context>
    <name>MesureScene</name>
    <message>
        <source>Select</source>
        <translation>Sélectionner</translation>
    </message>
    <message>
        <source>AutoDelete : %1</source>
        <translation>Suppression automatique : %1</translation>
    </message>
    <message>
        <source>Invalid Selection</source>
        <translation>Sélection invalide</translation>
    </message>
    <message>
        <source>Invalid Mesure</source>
        <translation>Mesure invalide</translation>
    </message>
    <message>
        <source>invalid mesure</source>
        <translation>mesure invalide</translation>
    </message>
</context>
<context>
    <name>MesuresView</name>
    <message>
        <source>Results View</source>
        <translation>Résultats</translation>
    </message>
    <message>
        <source>Table : edit NAME in first cell, set select in second cell</source>
        <translation>Tableau : modifiez le NOM dans la première cellule, la sélection dans la deuxième</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Guid</source>
        <translation>Guid</translation>
    </message>
    <message>
        <source>Dist1</source>
        <translation>Dist1</translation>
    </message>
    <message>
        <source>Dist2</source>
        <translation>Dist2</translation>
    </message>
    <message>
        <source>Angle1</source>
        <translation>Angle1</translation>
    </message>
    <message>
        <source>Angle2</source>
        <translation>Angle2</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perim</source>
        <translation>Périm</translation>
    </message>
    <message>
        <source>Radius1</source>
        <translation>Rayon1</translation>
    </message>
    <message>
        <source>Radius2</source>
        <translation>Rayon2</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Perso</translation>
    </message>
    <message>
        <source>CSV-XLS edit</source>
        <translation>Éditer CSV-XLS</translation>
    </message>
    <message>
        <source>save as CSV filer</source>
        <translation>enregistrer en fichier CSV</translation>
    </message>
    <message>
        <source>Save CSV</source>
        <translation>Enregistrer CSV</translation>
    </message>
    <message>
        <source>copy to clipboard for further external Paste</source>
        <translation>copier dans le presse-papiers pour coller ailleurs</translation>
    </message>
    <message>
        <source>CopyCSV</source>
        <translation>Copier CSV</translation>
    </message>
    <message>
        <source>save as .XLS file</source>
        <translation>enregistrer en fichier .XLS</translation>
    </message>
    <message>
        <source>Save .xls</source>
        <translation>Enregistrer .xls</translation>
    </message>
    <message>
        <source>CHAR</source>
        <translation>CAR</translation>
    </message>
    <message>
        <source>CSV separator</source>
        <translation>séparateur CSV</translation>
    </message>
    <message>
        <source>filter results visibility</source>
        <translation>filtrer l&apos;affichage des résultats</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>compact results display</source>
        <translation>affichage compact des résultats</translation>
    </message>
    <message>
        <source>Compact</source>
        <translation>Compact</translation>
    </message>
</context>
<context>
    <name>MicroHardness</name>
    <message>
        <source>WidgetWaterShade</source>
        <translation>Segmentation</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>MIN</source>
        <translation>MIN</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>MAX</source>
        <translation>MAX</translation>
    </message>
    <message>
        <source>Charge</source>
        <translation>Charge</translation>
    </message>
    <message>
        <source>D1</source>
        <translation>D1</translation>
    </message>
    <message>
        <source>D2</source>
        <translation>D2</translation>
    </message>
    <message>
        <source>D1/D2</source>
        <translation>D1/D2</translation>
    </message>
    <message>
        <source>NEWTON</source>
        <translation>NEWTON</translation>
    </message>
    <message>
        <source>CHARGE</source>
        <translation>CHARGE</translation>
    </message>
    <message>
        <source>HV</source>
        <translation>HV</translation>
    </message>
    <message>
        <source>KGR</source>
        <translation>KG</translation>
    </message>
    <message>
        <source>Force</source>
        <translation>Force</translation>
    </message>
    <message>
        <source>KiloForce</source>
        <translation>Kilogramme-force</translation>
    </message>
    <message>
        <source>PoundF</source>
        <translation>Livre-force</translation>
    </message>
</context>
<context>
    <name>MultiFocus</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
</context>
<context>
    <name>OxDockWidget</name>
    <message>
        <source>OxDockWidget</source>
        <translation>Panneau</translation>
    </message>
</context>
<context>
    <name>PreviewFileDialog</name>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>not an image</source>
        <translation>pas une image</translation>
    </message>
</context>
<context>
    <name>Process</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Crop &amp; Analysis</source>
        <translation>Recadrage &amp; analyse</translation>
    </message>
    <message>
        <source>Tools &amp; Mesures &amp; Notes</source>
        <translation>Outils &amp; mesures &amp; notes</translation>
    </message>
    <message>
        <source>Settings &amp; Fonts &amp; Layers</source>
        <translation>Réglages &amp; polices &amp; calques</translation>
    </message>
    <message>
        <source>color</source>
        <translation>couleur</translation>
    </message>
    <message>
        <source>Savings...</source>
        <translation>Enregistrements...</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Calibration Shortcuts...</source>
        <translation>Raccourcis d&apos;étalonnage...</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>&lt;no image&gt;</source>
        <translation>&lt;pas d&apos;image&gt;</translation>
    </message>
    <message>
        <source>Pixels</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>octets</translation>
    </message>
    <message>
        <source>Kp</source>
        <comment>Kilopixel</comment>
        <translation>kpx</translation>
    </message>
    <message>
        <source>KB</source>
        <comment>Kilobyte</comment>
        <translation>Ko</translation>
    </message>
    <message>
        <source>Mp</source>
        <comment>Megapixel</comment>
        <translation>Mpx</translation>
    </message>
    <message>
        <source>MB</source>
        <comment>Megabyte</comment>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Gp</source>
        <comment>Gigapixel</comment>
        <translation>Gpx</translation>
    </message>
    <message>
        <source>GB</source>
        <comment>Gigabyte</comment>
        <translation>Go</translation>
    </message>
    <message>
        <source>Tp</source>
        <comment>Terapixel</comment>
        <translation>Tpx</translation>
    </message>
    <message>
        <source>TB</source>
        <comment>Terabyte</comment>
        <translation>To</translation>
    </message>
</context>
<context>
    <name>SecondView</name>
    <message>
        <source>SecondView</source>
        <translation>Vue secondaire</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>Clic</translation>
    </message>
    <message>
        <source>Click&amp;Move</source>
        <translation>Clic&amp;Déplacer</translation>
    </message>
</context>
<context>
    <name>Segmentation</name>
    <message>
        <source>WidgetWaterShade</source>
        <translation>Segmentation</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
<context>
    <name>SelectorDialog</name>
    <message>
        <source>Current DXF :</source>
        <translation>DXF courant :</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Charger</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
</context>
<context>
    <name>ToolBarCalib</name>
    <message>
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>AUTO</source>
        <translation>AUTO</translation>
    </message>
    <message>
        <source>MANUAL</source>
        <translation>MANUEL</translation>
    </message>
    <message>
        <source>setup calibration : automatic on circle or manual</source>
        <translation>réglage de l&apos;étalonnage : automatique sur un cercle ou manuel</translation>
    </message>
    <message>
        <source>validate &amp; fix calibration</source>
        <translation>valider &amp; fixer l&apos;étalonnage</translation>
    </message>
    <message>
        <source>save current calibration</source>
        <translation>enregistrer l&apos;étalonnage courant</translation>
    </message>
    <message>
        <source>refresh</source>
        <translation>actualiser</translation>
    </message>
    <message>
        <source>mesure in Millimeters</source>
        <translation>mesure en millimètres</translation>
    </message>
    <message>
        <source>mesure in Pixels</source>
        <translation>mesure en pixels</translation>
    </message>
    <message>
        <source>Unit value</source>
        <translation>Valeur en unités</translation>
    </message>
    <message>
        <source>available Units</source>
        <translation>unités disponibles</translation>
    </message>
    <message>
        <source>Pixel value</source>
        <translation>Valeur en pixels</translation>
    </message>
    <message>
        <source>operator name</source>
        <translation>nom de l&apos;opérateur</translation>
    </message>
    <message>
        <source>calibration name (used for saving)</source>
        <translation>nom de l&apos;étalonnage (utilisé pour l&apos;enregistrement)</translation>
    </message>
    <message>
        <source>calibration mode : automatic or manual</source>
        <translation>mode d&apos;étalonnage : automatique ou manuel</translation>
    </message>
    <message>
        <source>calibration date</source>
        <translation>date de l&apos;étalonnage</translation>
    </message>
    <message>
        <source>video interface name</source>
        <translation>nom de l&apos;interface vidéo</translation>
    </message>
    <message>
        <source>camera name</source>
        <translation>nom de la caméra</translation>
    </message>
    <message>
        <source>lens name</source>
        <translation>nom de l&apos;objectif</translation>
    </message>
    <message>
        <source>zoom value</source>
        <translation>valeur du zoom</translation>
    </message>
    <message>
        <source>focus value</source>
        <translation>valeur de la mise au point</translation>
    </message>
    <message>
        <source>camera serial number</source>
        <translation>numéro de série de la caméra</translation>
    </message>
    <message>
        <source>focal name</source>
        <translation>nom de la focale</translation>
    </message>
    <message>
        <source>distance to object value</source>
        <translation>distance à l&apos;objet</translation>
    </message>
    <message>
        <source>enter calibration value in Units</source>
        <translation>saisir la valeur d&apos;étalonnage en unités</translation>
    </message>
    <message>
        <source>camera has changed: use update button</source>
        <translation>la caméra a changé : utilisez le bouton de mise à jour</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>The reference must be above 0 and at most %1 mm.</source>
        <translation>La référence doit être supérieure à 0 et d&apos;au plus %1 mm.</translation>
    </message>
    <message>
        <source>Invalid Operate</source>
        <translation>Opération invalide</translation>
    </message>
    <message>
        <source>Untrusted Operate</source>
        <translation>Opération non fiable</translation>
    </message>
    <message>
        <source>The reference distance and its length in pixels must be above 0; the calibration is kept.</source>
        <translation>La distance de référence et sa longueur en pixels doivent être supérieures à 0 ; l&apos;étalonnage est conservé.</translation>
    </message>
    <message>
        <source>The calibration rectangle is not applied: U computes its ratio and locks the calibration.
The rectangle gives %1 px per mm, the calibration in use %2 px per mm.</source>
        <translation>Le rectangle d&apos;étalonnage n&apos;est pas appliqué : U calcule son rapport et verrouille l&apos;étalonnage.
Le rectangle donne %1 px par mm, l&apos;étalonnage en cours %2 px par mm.</translation>
    </message>
    <message>
        <source>Apply it and save</source>
        <translation>L&apos;appliquer et enregistrer</translation>
    </message>
    <message>
        <source>Save the calibration in use</source>
        <translation>Enregistrer l&apos;étalonnage en cours</translation>
    </message>
</context>
<context>
    <name>ToolBarHardness</name>
    <message>
        <source>0.098</source>
        <translation>0.098</translation>
    </message>
    <message>
        <source>0.245</source>
        <translation>0.245</translation>
    </message>
    <message>
        <source>0.49</source>
        <translation>0.49</translation>
    </message>
    <message>
        <source>0.98</source>
        <translation>0.98</translation>
    </message>
    <message>
        <source>1.96</source>
        <translation>1.96</translation>
    </message>
    <message>
        <source>2.94</source>
        <translation>2.94</translation>
    </message>
    <message>
        <source>4.9</source>
        <translation>4.9</translation>
    </message>
    <message>
        <source>9.8</source>
        <translation>9.8</translation>
    </message>
    <message>
        <source>Hardness</source>
        <translation>Dureté</translation>
    </message>
    <message>
        <source>Maximum Value or Zero</source>
        <translation>Valeur maximale ou zéro</translation>
    </message>
    <message>
        <source>Minimum Value or Zero</source>
        <translation>Valeur minimale ou zéro</translation>
    </message>
    <message>
        <source>Charge Menu</source>
        <translation>Menu des charges</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>VickersP</source>
        <translation>Vickers</translation>
    </message>
    <message>
        <source>Lock/Unlock</source>
        <translation>Verrouiller/déverrouiller</translation>
    </message>
    <message>
        <source>Select CSV</source>
        <translation>Choisir un fichier CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fichiers CSV (*.csv)</translation>
    </message>
    <message>
        <source>The file %1 could not be written.</source>
        <translation>Le fichier %1 n&apos;a pas pu être écrit.</translation>
    </message>
</context>
<context>
    <name>ToolBarMultiFocus</name>
    <message>
        <source>MultiFocus</source>
        <translation>Multifocus</translation>
    </message>
    <message>
        <source>Compose</source>
        <translation>Composer</translation>
    </message>
    <message>
        <source>PanoFocus</source>
        <translation>Panorama</translation>
    </message>
    <message>
        <source>PanoFocusCrop</source>
        <translation>Panorama recadré</translation>
    </message>
    <message>
        <source>MFocus</source>
        <translation>Multifocus</translation>
    </message>
    <message>
        <source>Select Images Folder</source>
        <translation>Choisir le dossier des images</translation>
    </message>
    <message>
        <source>Execute &amp; Parameters</source>
        <translation>Exécuter &amp; paramètres</translation>
    </message>
    <message>
        <source>Clean Images</source>
        <translation>Vider la liste d&apos;images</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Avant</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Après</translation>
    </message>
    <message>
        <source>Select Processing Operation</source>
        <translation>Choisir le traitement</translation>
    </message>
    <message>
        <source>Matching Failed</source>
        <translation>Échec de la mise en correspondance</translation>
    </message>
    <message>
        <source>images are removed from list</source>
        <translation>les images sont retirées de la liste</translation>
    </message>
    <message>
        <source>These files are no images and were left out: %1</source>
        <translation>Ces fichiers ne sont pas des images et ont été écartés : %1</translation>
    </message>
    <message>
        <source>Select files for MultiFocus</source>
        <translation>Choisir les fichiers du multifocus</translation>
    </message>
    <message>
        <source>%1 has changed or cannot be read since it was loaded</source>
        <translation>%1 a changé ou ne peut plus être lu depuis son chargement</translation>
    </message>
    <message>
        <source>%1 of %2 images stacked</source>
        <translation>%1 images sur %2 empilées</translation>
    </message>
    <message>
        <source>The composition is too large</source>
        <translation>La composition est trop grande</translation>
    </message>
    <message>
        <source>Please Wait...</source>
        <translation>Veuillez patienter...</translation>
    </message>
    <message>
        <source>%1 images joined</source>
        <translation>%1 images assemblées</translation>
    </message>
    <message>
        <source>%1 of %2 images joined</source>
        <translation>%1 images sur %2 assemblées</translation>
    </message>
    <message>
        <source>Stitching failed: no part without black border</source>
        <translation>Échec de l&apos;assemblage : aucune partie sans bord noir</translation>
    </message>
    <message>
        <source>Stitching failed</source>
        <translation>Échec de l&apos;assemblage</translation>
    </message>
</context>
<context>
    <name>ToolBarProcess</name>
    <message>
        <source>error %1</source>
        <translation>erreur %1</translation>
    </message>
    <message>
        <source> (hole)</source>
        <translation> (trou)</translation>
    </message>
    <message>
        <source>, the object limit (Config: #Objects) does not apply to circles</source>
        <translation>, la limite d&apos;objets (Config : Nb objets) ne s&apos;applique pas aux cercles</translation>
    </message>
    <message>
        <source>%1 regions: %2 kept</source>
        <translation>%1 régions : %2 conservées</translation>
    </message>
    <message>
        <source>, %1 under the minimum area (Config: #area)</source>
        <translation>, %1 sous l&apos;aire minimale (Config : Aire min.)</translation>
    </message>
    <message>
        <source>, %1 over the object limit (Config: #Objects)</source>
        <translation>, %1 au-delà de la limite d&apos;objets (Config : Nb objets)</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>Wifi address: %1</source>
        <translation>Adresse Wi-Fi : %1</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Sélectionner</translation>
    </message>
    <message>
        <source>Mesures</source>
        <translation>Mesures</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>Calques</translation>
    </message>
    <message>
        <source>FontCentroid</source>
        <translation>Police des centres</translation>
    </message>
    <message>
        <source>FontMarkers</source>
        <translation>Police des repères</translation>
    </message>
    <message>
        <source>ColorPicker</source>
        <translation>Pipette</translation>
    </message>
    <message>
        <source>Lock/Unlock</source>
        <translation>Verrouiller/déverrouiller</translation>
    </message>
    <message>
        <source>FullScale</source>
        <translation>Taille réelle</translation>
    </message>
    <message>
        <source>FitIn</source>
        <translation>Ajuster</translation>
    </message>
    <message>
        <source>TableView</source>
        <translation>Tableau</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Grille</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Toggle Edition Mode</source>
        <translation>Basculer le mode d&apos;édition</translation>
    </message>
    <message>
        <source>Lock/Unlock Video Zoom/Focus</source>
        <translation>Verrouiller/déverrouiller le zoom et la mise au point vidéo</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Recadrer</translation>
    </message>
    <message>
        <source>Valid</source>
        <translation>Valider</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Detection</source>
        <translation>Détection</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>Traitement</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>Alternate View</source>
        <translation>Vue secondaire</translation>
    </message>
    <message>
        <source>Bars</source>
        <translation>Barres</translation>
    </message>
    <message>
        <source>CrossHair</source>
        <translation>Réticule</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Clavier</translation>
    </message>
    <message>
        <source>Calibration 2</source>
        <translation>Étalonnage 2</translation>
    </message>
    <message>
        <source>Calibration 1</source>
        <translation>Étalonnage 1</translation>
    </message>
    <message>
        <source>Save Doc</source>
        <translation>Enregistrer le document</translation>
    </message>
    <message>
        <source>Instant Doc</source>
        <translation>Document instantané</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>Enregistrer l&apos;image</translation>
    </message>
    <message>
        <source>Instant Image</source>
        <translation>Image instantanée</translation>
    </message>
    <message>
        <source>HTTP Image</source>
        <translation>Image HTTP</translation>
    </message>
    <message>
        <source>HTTP DocImage</source>
        <translation>Image du document HTTP</translation>
    </message>
    <message>
        <source>Savings Modes</source>
        <translation>Modes d&apos;enregistrement</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Objects</source>
        <translation>Objets</translation>
    </message>
    <message>
        <source>%maxForm</source>
        <translation>%formeMax</translation>
    </message>
    <message>
        <source>%minForm</source>
        <translation>%formeMin</translation>
    </message>
    <message>
        <source>maxRadius</source>
        <translation>rayonMax</translation>
    </message>
    <message>
        <source>minRadius</source>
        <translation>rayonMin</translation>
    </message>
    <message>
        <source>meanSPColors</source>
        <translation>couleursMoySP</translation>
    </message>
    <message>
        <source>meanSRColors</source>
        <translation>couleursMoySR</translation>
    </message>
    <message>
        <source>meanLVColors</source>
        <translation>couleursMoyNV</translation>
    </message>
    <message>
        <source>asGray</source>
        <translation>en gris</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 a échoué : %2</translation>
    </message>
    <message>
        <source>Select Reference image</source>
        <translation>Choisir l&apos;image de référence</translation>
    </message>
    <message>
        <source>Gamma_Levels</source>
        <translation>Gamma_niveaux</translation>
    </message>
    <message>
        <source>Tresh_Levels</source>
        <translation>Seuil_niveaux</translation>
    </message>
    <message>
        <source>AutoSegment</source>
        <translation>Segmentation auto</translation>
    </message>
    <message>
        <source>Voronoi</source>
        <translation>Voronoï</translation>
    </message>
    <message>
        <source>Despekle</source>
        <translation>Débruitage</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Inverser</translation>
    </message>
    <message>
        <source>Blank</source>
        <translation>Image vierge</translation>
    </message>
    <message>
        <source>PROTANOPIA</source>
        <translation>PROTANOPIE</translation>
    </message>
    <message>
        <source>DEUTERANOPIA</source>
        <translation>DEUTÉRANOPIE</translation>
    </message>
    <message>
        <source>TRITANOPIA</source>
        <translation>TRITANOPIE</translation>
    </message>
    <message>
        <source>Smiley</source>
        <translation>Smileys</translation>
    </message>
    <message>
        <source>%1 is not a calibration file: the calibration is kept.</source>
        <translation>%1 n&apos;est pas un fichier d&apos;étalonnage : l&apos;étalonnage est conservé.</translation>
    </message>
</context>
<context>
    <name>ToolBarWShade</name>
    <message>
        <source>WShed</source>
        <translation>Segmentation</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Clavier</translation>
    </message>
    <message>
        <source>PolyLasso</source>
        <translation>Polylasso</translation>
    </message>
    <message>
        <source>AutoSegment</source>
        <translation>Segmentation auto</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>UnColor</source>
        <translation>Décolorer</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Outil</translation>
    </message>
    <message>
        <source>No Valid Detection</source>
        <translation>Aucune détection valide</translation>
    </message>
</context>
<context>
    <name>ToolBarsDialog</name>
    <message>
        <source>Customize Toolbars Access</source>
        <translation>Personnaliser l&apos;accès aux barres d&apos;outils</translation>
    </message>
    <message>
        <source>Available Optional Toolbars</source>
        <translation>Barres d&apos;outils optionnelles disponibles</translation>
    </message>
    <message>
        <source>ChoosenToolbars</source>
        <translation>Barres d&apos;outils choisies</translation>
    </message>
    <message>
        <source>Restore All</source>
        <translation>Tout rétablir</translation>
    </message>
</context>
<context>
    <name>ToolbarImages</name>
    <message>
        <source>open Images Directory</source>
        <translation>ouvrir le dossier des images</translation>
    </message>
    <message>
        <source>cleanup</source>
        <translation>vider</translation>
    </message>
    <message>
        <source>create PixmapItem</source>
        <translation>créer un objet image</translation>
    </message>
    <message>
        <source>compare with Image</source>
        <translation>comparer avec l&apos;image</translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Analyse du dossier</translation>
    </message>
    <message>
        <source>max number of files already reached</source>
        <translation>nombre maximal de fichiers déjà atteint</translation>
    </message>
    <message>
        <source>max number of files has been reached</source>
        <translation>le nombre maximal de fichiers a été atteint</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>rename</source>
        <translation>renommer</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>supprimer</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Chemin</translation>
    </message>
    <message>
        <source>Enter New Name</source>
        <translation>Saisir le nouveau nom</translation>
    </message>
    <message>
        <source>%1 cannot be renamed to &quot;%2&quot;: %3</source>
        <translation>%1 ne peut pas être renommé en « %2 » : %3</translation>
    </message>
    <message>
        <source>%1 could not be renamed</source>
        <translation>%1 n&apos;a pas pu être renommé</translation>
    </message>
    <message>
        <source>Delete %1 ?</source>
        <translation>Supprimer %1 ?</translation>
    </message>
    <message>
        <source>%1 could not be deleted</source>
        <translation>%1 n&apos;a pas pu être supprimé</translation>
    </message>
    <message>
        <source>matching</source>
        <translation>correspondance</translation>
    </message>
    <message>
        <source>similarity</source>
        <translation>similarité</translation>
    </message>
    <message>
        <source>scaled similarity</source>
        <translation>similarité à l&apos;échelle</translation>
    </message>
    <message>
        <source>adjust points</source>
        <translation>ajuster sur des points</translation>
    </message>
    <message>
        <source>adjust filter points</source>
        <translation>ajuster sur des points filtrés</translation>
    </message>
    <message>
        <source>adjust 2Images</source>
        <translation>ajuster 2 images</translation>
    </message>
    <message>
        <source>adjust filter 2Images</source>
        <translation>ajuster 2 images filtrées</translation>
    </message>
</context>
<context>
    <name>TwoListsDialog</name>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>UserConfig</name>
    <message>
        <source>This identifier cannot be used: it names the user&apos;s settings files, so it must not be empty, start with &quot;.&quot;, or contain &quot;/&quot;, &quot;\&quot;, &quot;..&quot; or control characters.</source>
        <translation>Cet identifiant ne peut pas être utilisé : il nomme les fichiers de réglages de l&apos;utilisateur ; il ne doit donc pas être vide, commencer par « . » ni contenir « / », « \ », « .. » ou des caractères de contrôle.</translation>
    </message>
    <message>
        <source>This identifier cannot be used: it names the user&apos;s settings files, and file names allow at most %1 bytes for it (it has %2).</source>
        <translation>Cet identifiant ne peut pas être utilisé : il nomme les fichiers de réglages de l&apos;utilisateur, et les noms de fichiers en permettent au plus %1 octets (il en a %2).</translation>
    </message>
    <message>
        <source>This identifier cannot be used: a name ending in &quot;%1&quot; is the name of another user&apos;s settings file.</source>
        <translation>Cet identifiant ne peut pas être utilisé : un nom finissant par « %1 » est celui d&apos;un fichier de réglages d&apos;un autre utilisateur.</translation>
    </message>
    <message>
        <source>This identifier cannot be used: &quot;%1&quot; is the name of a file that all users share.</source>
        <translation>Cet identifiant ne peut pas être utilisé : « %1 » est le nom d&apos;un fichier partagé par tous les utilisateurs.</translation>
    </message>
    <message>
        <source>Settings file %1 is damaged and could not be kept aside: it stays as it is, and the settings of this session are not saved in it</source>
        <translation>Le fichier de réglages %1 est endommagé et n&apos;a pas pu être mis de côté : il reste tel quel, et les réglages de cette session n&apos;y sont pas enregistrés</translation>
    </message>
    <message>
        <source>Settings file %1 is damaged: kept as %2, defaults in use</source>
        <translation>Le fichier de réglages %1 est endommagé : conservé sous %2, réglages par défaut utilisés</translation>
    </message>
    <message>
        <source>Settings file %1 cannot be opened (%2): it stays as it is, defaults in use, and the settings of this session are not saved in it</source>
        <translation>Le fichier de réglages %1 ne peut pas être ouvert (%2) : il reste tel quel, les réglages par défaut sont utilisés, et les réglages de cette session n&apos;y sont pas enregistrés</translation>
    </message>
    <message>
        <source>The Settings folder %1 cannot be written (%2): the settings of this session will not be saved</source>
        <translation>Le dossier Settings %1 n&apos;est pas accessible en écriture (%2) : les réglages de cette session ne seront pas enregistrés</translation>
    </message>
</context>
<context>
    <name>WidgetDashStyle</name>
    <message>
        <source>Solid Line</source>
        <translation>Trait plein</translation>
    </message>
    <message>
        <source>Dash pattern</source>
        <translation>Tirets</translation>
    </message>
    <message>
        <source>Dot pattern</source>
        <translation>Pointillés</translation>
    </message>
    <message>
        <source>Dash Dot pattern</source>
        <translation>Tiret-point</translation>
    </message>
    <message>
        <source>Dash Dot Dot pattern</source>
        <translation>Tiret-point-point</translation>
    </message>
</context>
<context>
    <name>asfSettingsDialog</name>
    <message>
        <source>asfSettingsDialog</source>
        <translation>Réglages de l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Preview Mode</source>
        <translation>Mode d&apos;aperçu</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Hauteur</translation>
    </message>
    <message>
        <source>Fps</source>
        <translation>Im/s</translation>
    </message>
    <message>
        <source>BitRate</source>
        <translation>Débit</translation>
    </message>
    <message>
        <source>Kept in the settings file; the recorder&apos;s encoder does not apply it.</source>
        <translation>Conservé dans le fichier de réglages ; l&apos;encodeur de l&apos;enregistreur ne l&apos;applique pas.</translation>
    </message>
    <message>
        <source>Complexity</source>
        <translation>Complexité</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualité</translation>
    </message>
    <message>
        <source>Auto Adjust Geometry</source>
        <translation>Ajuster la géométrie automatiquement</translation>
    </message>
    <message>
        <source>Auto Optimize Settings</source>
        <translation>Optimiser les réglages automatiquement</translation>
    </message>
    <message>
        <source>Record Sound</source>
        <translation>Enregistrer le son</translation>
    </message>
    <message>
        <source>Recording Limit</source>
        <translation>Durée maximale</translation>
    </message>
    <message>
        <source>Recording Folder</source>
        <translation>Dossier d&apos;enregistrement</translation>
    </message>
    <message>
        <source>MoviesLocation</source>
        <translation>Dossier des vidéos</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>0:embedded</source>
        <translation>0:intégré</translation>
    </message>
    <message>
        <source>1:windowless</source>
        <translation>1:sans fenêtre</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>15 min</source>
        <translation>15 min</translation>
    </message>
    <message>
        <source>20 min</source>
        <translation>20 min</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30 min</translation>
    </message>
    <message>
        <source>45 min</source>
        <translation>45 min</translation>
    </message>
    <message>
        <source>60 min</source>
        <translation>60 min</translation>
    </message>
    <message>
        <source>The recorder&apos;s encoder cannot record %1 x %2 pixels.</source>
        <translation>L&apos;encodeur de l&apos;enregistreur ne peut pas enregistrer %1 x %2 pixels.</translation>
    </message>
    <message>
        <source>The nearest size it takes is %1 x %2.</source>
        <translation>La taille la plus proche qu&apos;il accepte est %1 x %2.</translation>
    </message>
</context>
<context>
    <name>coreSettings</name>
    <message>
        <source>ColorPicker</source>
        <translation>Pipette</translation>
    </message>
    <message>
        <source>Select Document Folder</source>
        <translation>Choisir le dossier des documents</translation>
    </message>
    <message>
        <source>Select Image Folder</source>
        <translation>Choisir le dossier des images</translation>
    </message>
    <message>
        <source>Select User Folder</source>
        <translation>Choisir le dossier de l&apos;utilisateur</translation>
    </message>
</context>
<context>
    <name>documentInternals</name>
    <message>
        <source>Operator:</source>
        <translation>Opérateur :</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom :</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>Mode :</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Precision:</source>
        <translation>Précision :</translation>
    </message>
    <message>
        <source>MonitorDPI:</source>
        <translation>PPP écran :</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Unité :</translation>
    </message>
    <message>
        <source>FactorMM:</source>
        <translation>Facteur mm :</translation>
    </message>
    <message>
        <source>RadiusAbs:</source>
        <translation>Rayon abs. :</translation>
    </message>
    <message>
        <source>RadiusPx:</source>
        <translation>Rayon px :</translation>
    </message>
    <message>
        <source>RadiusMM:</source>
        <translation>Rayon mm :</translation>
    </message>
    <message>
        <source>UnitBase:</source>
        <translation>Unité de base :</translation>
    </message>
    <message>
        <source>UnitUsed:</source>
        <translation>Unité utilisée :</translation>
    </message>
    <message>
        <source>PxMM:</source>
        <translation>Px/mm :</translation>
    </message>
    <message>
        <source>Module:</source>
        <translation>Module :</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>Caméra :</translation>
    </message>
    <message>
        <source>S/N:</source>
        <translation>N° série :</translation>
    </message>
    <message>
        <source>Zoom:</source>
        <translation>Zoom :</translation>
    </message>
    <message>
        <source>Focus:</source>
        <translation>Mise au point :</translation>
    </message>
    <message>
        <source>Lens:</source>
        <translation>Objectif :</translation>
    </message>
    <message>
        <source>Focal:</source>
        <translation>Focale :</translation>
    </message>
    <message>
        <source>Dist:</source>
        <translation>Dist. :</translation>
    </message>
</context>
<context>
    <name>imgtemplate</name>
    <message>
        <source>imgtemplate</source>
        <translation>Modèle d&apos;image</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
<context>
    <name>recorderClass</name>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Exit the application</source>
        <translation>Quitter l&apos;application</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <source>Start ASF recording</source>
        <translation>Démarrer l&apos;enregistrement ASF</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Périphériques</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Tool QtGrabdex_ASF : </source>
        <translation>Outil QtGrabdex_ASF : </translation>
    </message>
    <message>
        <source>the capture engine gave no reason</source>
        <translation>le moteur de capture n&apos;a donné aucune raison</translation>
    </message>
    <message>
        <source>Recording not started</source>
        <translation>Enregistrement non démarré</translation>
    </message>
    <message>
        <source>The recording could not be started: %1.</source>
        <translation>L&apos;enregistrement n&apos;a pas pu être démarré : %1.</translation>
    </message>
    <message>
        <source>ASF generation : </source>
        <translation>Génération ASF : </translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>Enregistrement arrêté</translation>
    </message>
    <message>
        <source>%1
The file %2 keeps %3 s of recording.</source>
        <translation>%1
Le fichier %2 conserve %3 s d&apos;enregistrement.</translation>
    </message>
</context>
<context>
    <name>reportDialog</name>
    <message>
        <source>reportDialog</source>
        <translation>En-tête du rapport</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Société</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Pays</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Commentaire</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>APPLY</source>
        <translation>APPLIQUER</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>ATTENTION</translation>
    </message>
    <message>
        <source>The report header could not be saved in reportcfg.cfg; the previous header is kept.</source>
        <translation>L&apos;en-tête du rapport n&apos;a pas pu être enregistré dans reportcfg.cfg ; l&apos;en-tête précédent est conservé.</translation>
    </message>
</context>
<context>
    <name>settings</name>
    <message>
        <source>settings</source>
        <translation>réglages</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Commande</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Raccourci</translation>
    </message>
    <message>
        <source>New Shortcut</source>
        <translation>Nouveau raccourci</translation>
    </message>
    <message>
        <source>EVAL</source>
        <translation>ÉVAL</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is already held by: %2</source>
        <translation>%1 est déjà pris par : %2</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>These shortcuts are no key or belong to another action:
%1</source>
        <translation>Ces raccourcis ne sont pas des touches ou appartiennent à une autre action :
%1</translation>
    </message>
</context>
<context>
    <name>tabledocument</name>
    <message>
        <source>by </source>
        <translation>par </translation>
    </message>
    <message>
        <source>for </source>
        <translation>pour </translation>
    </message>
    <message>
        <source>from </source>
        <translation>depuis </translation>
    </message>
    <message>
        <source>Company :</source>
        <translation>Société :</translation>
    </message>
    <message>
        <source>Address :</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>State   :</source>
        <translation>État   :</translation>
    </message>
    <message>
        <source>Date: %1</source>
        <translation>Date : %1</translation>
    </message>
    <message>
        <source>Calibration Units </source>
        <translation>Unité d&apos;étalonnage </translation>
    </message>
    <message>
        <source>Items </source>
        <translation>Éléments </translation>
    </message>
</context>
<context>
    <name>tableview</name>
    <message>
        <source>Header : clic to reorder</source>
        <translation>En-tête : cliquez pour réordonner</translation>
    </message>
    <message>
        <source>pointvirgule</source>
        <translation>point-virgule</translation>
    </message>
    <message>
        <source>virgule</source>
        <translation>virgule</translation>
    </message>
    <message>
        <source>select none</source>
        <translation>ne rien sélectionner</translation>
    </message>
    <message>
        <source>select only</source>
        <translation>sélectionner seulement</translation>
    </message>
    <message>
        <source>duplicate</source>
        <translation>dupliquer</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>supprimer</translation>
    </message>
    <message>
        <source>Guid</source>
        <translation>Guid</translation>
    </message>
    <message>
        <source>Dist1</source>
        <translation>Dist1</translation>
    </message>
    <message>
        <source>Dist2</source>
        <translation>Dist2</translation>
    </message>
    <message>
        <source>Angle1</source>
        <translation>Angle1</translation>
    </message>
    <message>
        <source>Angle2</source>
        <translation>Angle2</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Aire</translation>
    </message>
    <message>
        <source>Perim</source>
        <translation>Périm</translation>
    </message>
    <message>
        <source>Radius1</source>
        <translation>Rayon1</translation>
    </message>
    <message>
        <source>Radius2</source>
        <translation>Rayon2</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Perso</translation>
    </message>
    <message>
        <source>untitled</source>
        <translation>sans-titre</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>ATTENTION</translation>
    </message>
    <message>
        <source>The file %1 could not be written.</source>
        <translation>Le fichier %1 n&apos;a pas pu être écrit.</translation>
    </message>
    <message>
        <source>%1 rows is more than an .xls sheet holds (%2): use Export CSV</source>
        <translation>%1 lignes, c&apos;est plus que ne contient une feuille .xls (%2) : utilisez Exporter en CSV</translation>
    </message>
    <message>
        <source>%1 characters in the name of row %2 is more than an .xls cell holds (%3): use Export CSV</source>
        <translation>%1 caractères dans le nom de la ligne %2, c&apos;est plus que ne contient une cellule .xls (%3) : utilisez Exporter en CSV</translation>
    </message>
    <message>
        <source>%1 characters in the unit name is more than an .xls cell holds (%2): use Export CSV</source>
        <translation>%1 caractères dans le nom de l&apos;unité, c&apos;est plus que ne contient une cellule .xls (%2) : utilisez Exporter en CSV</translation>
    </message>
    <message>
        <source>The file %1 was not written: %2</source>
        <translation>Le fichier %1 n&apos;a pas été écrit : %2</translation>
    </message>
    <message>
        <source>Select CSV</source>
        <translation>Choisir un fichier CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fichiers CSV (*.csv)</translation>
    </message>
    <message>
        <source>Select XLS</source>
        <translation>Choisir un fichier XLS</translation>
    </message>
    <message>
        <source>XLS files (*.xls)</source>
        <translation>Fichiers XLS (*.xls)</translation>
    </message>
</context>
<context>
    <name>text2speech</name>
    <message>
        <source>text2speech</source>
        <translation>Synthèse vocale</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Volume :</translation>
    </message>
    <message>
        <source>Rate:</source>
        <translation>Débit :</translation>
    </message>
    <message>
        <source>Pitch:</source>
        <translation>Hauteur :</translation>
    </message>
    <message>
        <source>&amp;Language:</source>
        <translation>&amp;Langue :</translation>
    </message>
    <message>
        <source>Voice name:</source>
        <translation>Nom de la voix :</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>Parler</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Internal Use</source>
        <translation>Usage interne</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <translation>Impossible d&apos;écrire %1</translation>
    </message>
</context>
<context>
    <name>toolbarsdialog</name>
    <message>
        <source>LibImages</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>WShed</source>
        <translation>Segmentation</translation>
    </message>
    <message>
        <source>MFocus</source>
        <translation>Multifocus</translation>
    </message>
    <message>
        <source>Hardness</source>
        <translation>Dureté</translation>
    </message>
    <message>
        <source>Colony</source>
        <translation>Colonies</translation>
    </message>
</context>
</TS>
