#!/usr/bin/env bash
# Makes translations/<module>_fr.ts anew from the sources with lupdate (every translatable text of
# the program with its report pages, the processing library and the items library; tests left
# out), fills in the French texts of translations/fr/texts.txt and checks them (the program's also
# takes the units' names from common/unitsoflength.h). Run it after changing a translatable text,
# then complete the table where it names a text without translation.
# Usage: update-translations.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bin=/usr/lib/qt6/bin
list=$(mktemp)
trap 'rm -f "$list"' EXIT
status=0
# The processing library's texts include those of its panels.
for pair in Optrix:app,report Pixelor:processing,processingpanels Figuron:items; do
  module=${pair%%:*} folders=${pair#*:}
  ts=translations/${module}_fr.ts
  git ls-files ${folders//,/ } | grep -E '\.(cpp|h|ui)$' | grep -vE '/(tests|fuzz)/' >"$list"
  # The units' names are shown by the program's lists; they live with the shared units table.
  if [ "$module" = Optrix ]; then echo common/unitsoflength.h >>"$list"; fi
  rm -f "$ts"
  "$bin/lupdate" -silent -no-obsolete -locations none -source-language en -target-language fr_FR \
    @"$list" -ts "$ts"
done
/usr/bin/python3 translations/filltranslations.py fill translations/fr/texts.txt \
  translations/Optrix_fr.ts translations/Pixelor_fr.ts translations/Figuron_fr.ts || status=1
# Back into the tools' own layout, so that the files change only where a text does.
for module in Optrix Pixelor Figuron; do
  "$bin/lconvert" -i "translations/${module}_fr.ts" -o "translations/${module}_fr.ts"
done
exit $status
