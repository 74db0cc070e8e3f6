#!/usr/bin/env bash
# Makes translations/<module>_fr.ts anew from the sources with lupdate (every translatable text of
# the program with its report pages, the processing library and the items library; tests left
# out), fills in the French texts of translations/fr/texts.txt, then those the catalogue already
# held for a text the table lacks, and checks them (the program's also takes the units' names from
# common/unitsoflength.h). Run it after changing a translatable text, then complete the table
# where it names a text without translation.
# A catalogue is a function of the sources and the table alone: a context's messages come in the
# order of the files that hold them (git's order, whatever the file system's or the locale's) and,
# within a file, of its lines; texts that vanished from the sources leave it.
# Usage: update-translations.sh [--check]
#   --check  changes nothing; fails, naming what would change, when a catalogue is not what the
#            sources and the table make (CI runs it).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
bin=/usr/lib/qt6/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
catalogues=(Optrix_fr.ts Pixelor_fr.ts Figuron_fr.ts)
status=0
# The processing library's texts include those of its panels.
for pair in Optrix:app,report Pixelor:processing,processingpanels Figuron:items; do
  module=${pair%%:*} folders=${pair#*:}
  git ls-files ${folders//,/ } | grep -E '\.(cpp|h|ui)$' | grep -vE '/(tests|fuzz)/' >"$work/list"
  # The units' names are shown by the program's lists; they live with the shared units table.
  if [ "$module" = Optrix ]; then echo common/unitsoflength.h >>"$work/list"; fi
  "$bin/lupdate" -silent -no-obsolete -locations none -source-language en -target-language fr_FR \
    @"$work/list" -ts "$work/${module}_fr.ts"
done
/usr/bin/python3 translations/filltranslations.py fill translations/fr/texts.txt \
  --previous translations "${catalogues[@]/#/$work/}" || status=1
# Back into the tools' own layout, so that the files change only where a text does.
for ts in "${catalogues[@]}"; do
  "$bin/lconvert" -i "$work/$ts" -o "$work/$ts"
done
if $check; then
  changed=()
  for ts in "${catalogues[@]}"; do
    cmp -s "$work/$ts" "translations/$ts" || changed+=("$ts")
  done
  if [ ${#changed[@]} -gt 0 ]; then
    echo "Not what scripts/update-translations.sh makes of the sources and translations/fr/texts.txt:" \
         "${changed[*]/#/translations/}. Run it and commit what it writes."
    for ts in "${changed[@]}"; do
      git diff --no-index --stat=100 "translations/$ts" "$work/$ts" || true
    done
    status=1
  fi
else
  for ts in "${catalogues[@]}"; do
    cp "$work/$ts" "translations/$ts"
  done
fi
exit $status
