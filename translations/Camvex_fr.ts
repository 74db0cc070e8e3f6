<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Dialog</name>
    <message>
        <source>Visca Config</source>
        <translation>Configuration VISCA</translation>
    </message>
    <message>
        <source>Sony Bloc VISCA</source>
        <translation>Bloc Sony VISCA</translation>
    </message>
    <message>
        <source>BaudRate</source>
        <translation>Débit</translation>
    </message>
    <message>
        <source>COM Port</source>
        <translation>Port COM</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DialogRecord</name>
    <message>
        <source>Recording</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Time H:M:S</source>
        <translation>Durée H:M:S</translation>
    </message>
    <message>
        <source>File Size MB</source>
        <translation>Taille Mo</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>BdwLimit</source>
        <translation>Débit max</translation>
    </message>
    <message>
        <source>Gop Size</source>
        <translation>Taille GOP</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>IPS</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Défaut</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Applied on next video acquisition. Timing at +- 2 secs</source>
        <translation>Appliqué à la prochaine acquisition vidéo. Durée à +- 2 s</translation>
    </message>
</context>
<context>
    <name>GrabdexCamera</name>
    <message>
        <source>&amp;Record video</source>
        <translation>&amp;Enregistrer la vidéo</translation>
    </message>
    <message>
        <source>Record video</source>
        <translation>Enregistrer la vidéo</translation>
    </message>
    <message>
        <source>&amp;Save Camera Settings</source>
        <translation>&amp;Sauver les réglages caméra</translation>
    </message>
    <message>
        <source>Save Camera Settings</source>
        <translation>Sauver les réglages caméra</translation>
    </message>
    <message>
        <source>&amp;Load Camera Settings</source>
        <translation>&amp;Charger les réglages caméra</translation>
    </message>
    <message>
        <source>Load Camera Settings</source>
        <translation>Charger les réglages caméra</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Démarrer</translation>
    </message>
    <message>
        <source>Start...</source>
        <translation>Démarrer...</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Arrêter</translation>
    </message>
    <message>
        <source>Stop...</source>
        <translation>Arrêter...</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Frequency HZ</source>
        <translation>Fréquence Hz</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Les deux</translation>
    </message>
    <message>
        <source>&amp;Sony Bloc</source>
        <translation>&amp;Bloc Sony</translation>
    </message>
    <message>
        <source>Sony Bloc...</source>
        <translation>Bloc Sony...</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Vitesse</translation>
    </message>
    <message>
        <source>Zoom Speed</source>
        <translation>Vitesse du zoom</translation>
    </message>
    <message>
        <source>Sony ZoomIn</source>
        <translation>Zoom avant Sony</translation>
    </message>
    <message>
        <source>Sony ZoomOut</source>
        <translation>Zoom arrière Sony</translation>
    </message>
    <message>
        <source>&amp;Sony FocusOnePush</source>
        <translation>&amp;Mise au point Sony</translation>
    </message>
    <message>
        <source>Sony FocusOnePush...</source>
        <translation>Mise au point Sony...</translation>
    </message>
    <message>
        <source>pinCapture</source>
        <translation>pinCapture</translation>
    </message>
    <message>
        <source>Show the pinCapture</source>
        <translation>Afficher la broche de capture</translation>
    </message>
    <message>
        <source>pinFilter</source>
        <translation>pinFilter</translation>
    </message>
    <message>
        <source>Show the pinFilter</source>
        <translation>Afficher le filtre</translation>
    </message>
    <message>
        <source>&amp;Camera</source>
        <translation>&amp;Caméra</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>ATTENTION</translation>
    </message>
    <message>
        <source>Connexion Failed : No Camera !</source>
        <translation>Connexion impossible : aucune caméra !</translation>
    </message>
    <message>
        <source>Some camera settings not applied</source>
        <translation>Certains réglages de la caméra ne sont pas appliqués</translation>
    </message>
    <message>
        <source>Binning Not Available for this camera !</source>
        <translation>Binning indisponible pour cette caméra !</translation>
    </message>
    <message>
        <source>Restart Application &amp; Camera !!!</source>
        <translation>Redémarrez l&apos;application &amp; la caméra !!!</translation>
    </message>
    <message>
        <source>The recording could not be started:
%1</source>
        <translation>L&apos;enregistrement n&apos;a pas pu démarrer :
%1</translation>
    </message>
    <message>
        <source>no camera answered on %1</source>
        <translation>aucune caméra n&apos;a répondu sur %1</translation>
    </message>
    <message>
        <source>OSD OFF</source>
        <translation>OSD désactivé</translation>
    </message>
    <message>
        <source>Shuttle OFF</source>
        <translation>Obturateur désactivé</translation>
    </message>
    <message>
        <source>COM LAYER OR CAMERA IS LOST : TERMINATE MODULE NOW !</source>
        <translation>LIAISON COM OU CAMÉRA PERDUE : FERMEZ LE MODULE !</translation>
    </message>
    <message>
        <source>Loading Camera Settings 
Please wait...</source>
        <translation>Chargement des réglages caméra 
Veuillez patienter...</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>attention</translation>
    </message>
    <message>
        <source>Camera model doesn&apos;t match.
Do you want to apply settings?</source>
        <translation>Le modèle de caméra ne correspond pas.
Voulez-vous appliquer les réglages ?</translation>
    </message>
    <message>
        <source>Select Camera file</source>
        <translation>Choisir un fichier caméra</translation>
    </message>
    <message>
        <source>Document-Camera ( (*cam)</source>
        <translation>Document-Caméra ( (*cam)</translation>
    </message>
    <message>
        <source>The camera settings could not be saved in %1</source>
        <translation>Les réglages de la caméra n&apos;ont pas pu être enregistrés dans %1</translation>
    </message>
    <message>
        <source>The file %1 cannot be read</source>
        <translation>Le fichier %1 ne peut pas être lu</translation>
    </message>
    <message>
        <source>The file %1 holds no camera settings</source>
        <translation>Le fichier %1 ne contient pas de réglages de caméra</translation>
    </message>
    <message>
        <source>IDS Camera detected: camera internals not all restored</source>
        <translation>Caméra IDS détectée : réglages internes pas tous restaurés</translation>
    </message>
    <message>
        <source>Camera needs COM settings for complete operation</source>
        <translation>La caméra a besoin des réglages COM pour fonctionner entièrement</translation>
    </message>
    <message>
        <source>setFormat Failed !</source>
        <translation>Échec de setFormat !</translation>
    </message>
    <message>
        <source>The movies folder %1 cannot be made.</source>
        <translation>Le dossier des vidéos %1 ne peut pas être créé.</translation>
    </message>
    <message>
        <source>%1 frames, %2 dropped</source>
        <translation>%1 images, %2 perdues</translation>
    </message>
    <message>
        <source>The recording stopped: not enough room left for the index.
The file %1 holds what was recorded until then (%2).</source>
        <translation>L&apos;enregistrement s&apos;est arrêté : il ne reste pas assez de place pour l&apos;index.
Le fichier %1 contient ce qui a été enregistré jusque-là (%2).</translation>
    </message>
    <message>
        <source>The recording stopped because the disk is full: %1.
The file %2 holds what was recorded until then (%3).</source>
        <translation>L&apos;enregistrement s&apos;est arrêté car le disque est plein : %1.
Le fichier %2 contient ce qui a été enregistré jusque-là (%3).</translation>
    </message>
    <message>
        <source>The recording stopped because the file could not be written: %1.
The file %2 may not play (%3).</source>
        <translation>L&apos;enregistrement s&apos;est arrêté car le fichier n&apos;a pas pu être écrit : %1.
Le fichier %2 risque de ne pas être lisible (%3).</translation>
    </message>
    <message>
        <source>PinProperties Failed !</source>
        <translation>Échec des propriétés de la broche !</translation>
    </message>
    <message>
        <source>PinFilter Failed !</source>
        <translation>Échec des propriétés du filtre !</translation>
    </message>
</context>
</TS>
