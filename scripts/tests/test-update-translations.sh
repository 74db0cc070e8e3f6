#!/usr/bin/env bash
# update-translations.sh on a small fixture tree: what it writes passes its own --check, also when
# made from a copy of the tree at another path; a translation the catalogue holds and the table
# lacks stays, one the table has wins; --check names a catalogue that differs and leaves it as it
# was; a text that left the sources leaves the catalogue.
set -u
scripts="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/update-translations.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

t="$work/t"
mkdir -p "$t"/scripts "$t"/translations/fr "$t"/app/tests "$t"/report "$t"/processing \
         "$t"/processingpanels "$t"/items "$t"/common
cp "$scripts/update-translations.sh" "$t"/scripts/
cp "$scripts/../translations/filltranslations.py" "$t"/translations/
# Two files share a context: their order, not the file system's, decides the messages'.
cat >"$t"/app/window.h <<'EOF'
#include <QObject>
class Window : public QObject
{
    Q_OBJECT
public:
    QString title() const { return tr("Measures"); }
    QString names() const;
};
EOF
cat >"$t"/app/window.cpp <<'EOF'
#include "window.h"
QString Window::names() const { return tr("Length") + tr("Hand made") + tr("Area"); }
EOF
cat >"$t"/report/page.cpp <<'EOF'
#include <QCoreApplication>
QString header() { return QCoreApplication::translate("Window", "Report"); }
EOF
echo 'QString never() { return QObject::tr("Only in a test"); }' >"$t"/app/tests/tst_window.cpp
echo 'const char* unit = QT_TRANSLATE_NOOP("LengthUnits", "Millimeter");' >"$t"/common/unitsoflength.h
echo 'const char* name = QT_TRANSLATE_NOOP("NAMES", "Threshold");' >"$t"/processing/names.cpp
echo 'const char* name = QT_TRANSLATE_NOOP("NAMES", "Panel");' >"$t"/processingpanels/panel.cpp
echo 'const char* name = QT_TRANSLATE_NOOP("Items", "Line");' >"$t"/items/line.cpp
cat >"$t"/translations/fr/texts.txt <<'EOF'
Measures ⇒ Mesures
Length ⇒ Longueur
Area ⇒ Aire
Window ¦ Report ⇒ Rapport
Millimeter ⇒ Millimètre
Threshold ⇒ Seuillage
Panel ⇒ Panneau
Line ⇒ Ligne
EOF
# A translation added to the catalogue by hand, and one that the table overrides.
cat >"$t"/translations/Optrix_fr.ts <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>Window</name>
    <message>
        <source>Hand made</source>
        <translation>Fait main</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Surface</translation>
    </message>
</context>
</TS>
EOF
(cd "$t" && git init -q && git add -A) || { echo "FAIL: no git"; exit 1; }

run() { out=$(cd "$1" && bash scripts/update-translations.sh "${@:2}" 2>&1); rc=$?; }
translation() { # catalogue, context, source: the translation, "unfinished" when it has none
  python3 - "$@" <<'EOF'
import sys, xml.etree.ElementTree as ET
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    for message in context.iter("message"):
        if context.findtext("name") == sys.argv[2] and message.findtext("source") == sys.argv[3]:
            t = message.find("translation")
            print("unfinished" if t.get("type") else t.text)
EOF
}

run "$t"
[ "$rc" -eq 0 ] || fail "first run: exit $rc: $out"
ts="$t/translations/Optrix_fr.ts"
[ "$(translation "$ts" Window "Hand made")" = "Fait main" ] || fail "the hand-made translation is lost"
[ "$(translation "$ts" Window Area)" = "Aire" ] || fail "the table does not win over the catalogue"
[ "$(translation "$ts" Window Report)" = "Rapport" ] || fail "the report's text is not filled"
grep -q "Only in a test" "$ts" && fail "a test's text is in the catalogue"
order=$(grep -o '<source>[^<]*' "$ts" | sed 's/<source>//' | paste -sd,)
[ "$order" = "Millimeter,Length,Hand made,Area,Measures,Report" ] ||
  fail "messages not in the files' order: $order"

# What it wrote is what it makes, also from a copy elsewhere; the check changes nothing.
run "$t" --check
[ "$rc" -eq 0 ] || fail "--check after a run: exit $rc: $out"
cp -a "$t" "$work/copy"
run "$work/copy"
for name in Optrix Pixelor Figuron; do
  cmp -s "$t/translations/${name}_fr.ts" "$work/copy/translations/${name}_fr.ts" ||
    fail "${name}_fr.ts differs when made from another folder"
done

# A catalogue put in another order by hand: named, with the size of the change, and left alone.
python3 - "$ts" <<'EOF'
import sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
first = text.index("    <message>", text.index("<name>Window</name>"))
second = text.index("    <message>", first + 1)
third = text.index("    <message>", second + 1)
open(path, "w", encoding="utf-8").write(text[:first] + text[second:third] + text[first:second] + text[third:])
EOF
before=$(md5sum <"$ts")
run "$t" --check
[ "$rc" -eq 1 ] || fail "--check on a reordered catalogue: exit $rc, expected 1"
grep -q "translations/Optrix_fr.ts" <<<"$out" || fail "--check does not name the catalogue: $out"
grep -q "insertions" <<<"$out" || fail "--check gives no size of the change: $out"
grep -q "Pixelor_fr.ts" <<<"$out" && fail "--check names an unchanged catalogue: $out"
[ "$(md5sum <"$ts")" = "$before" ] || fail "--check rewrote the catalogue"

# A text gone from the sources leaves the catalogue, its translation with it.
sed -i 's/ + tr("Hand made")//' "$t"/app/window.cpp
run "$t"
grep -q "Hand made" "$ts" && fail "a vanished text stays in the catalogue"
run "$t" --check
[ "$rc" -eq 0 ] || fail "--check after the text went: exit $rc: $out"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
