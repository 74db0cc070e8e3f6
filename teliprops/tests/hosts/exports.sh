#!/bin/bash
# What Gainmira exports, as the dynamic linker sees it: the 17 host functions, the controller
# classes and the six measuring functions, and nothing else.
set -euo pipefail
lib=$1
names=$(nm -D --defined-only "$lib" | awk '{print $3}' | c++filt)
plain="createProperties createPropertiesEx deleteProperties connectModel disconnectModel RefreshProperties
SetVisibility RegisterOnParameterUpdate RegisterOnParameterFilter createAGE deleteAGE RegisterCameraAEExposure
RegisterCameraCameraAEGain AGEadjustValues AGEresetValues AGEroi processEvents"
status=0
for n in $plain; do
  grep -qx "$n" <<<"$names" || { echo "missing: $n"; status=1; }
done
for f in average_ComputeFunc_Y8 average_ComputeFunc_24BGR average_ComputeFunc_32BGR peak_ComputeFunc_Y8 \
         peak_ComputeFunc_24BGR peak_ComputeFunc_32BGR; do
  grep -q "^$f(" <<<"$names" || { echo "missing: $f"; status=1; }
done
for c in AutomaticLevelControl AutoGainExposure QueueAverage; do
  grep -q "^$c::$c()" <<<"$names" || { echo "missing: $c's constructor"; status=1; }
  grep -qx "vtable for $c" <<<"$names" || { echo "missing: vtable for $c"; status=1; }
done
grep -q "^AutoGainExposure::RunProcessing(" <<<"$names" || { echo "missing: RunProcessing"; status=1; }
extra=$(grep -vxF -f <(tr ' \n' '\n\n' <<<"$plain" | grep .) <<<"$names" \
  | grep -vE '^(AutomaticLevelControl|AutoGainExposure|QueueAverage)::' \
  | grep -vE '^(typeinfo|typeinfo name|vtable) for (AutomaticLevelControl|AutoGainExposure|QueueAverage)$' \
  | grep -vE '^(average|peak)_ComputeFunc_(Y8|24BGR|32BGR)\(' || true)
if [ -n "$extra" ]; then
  echo "exported beyond the interface:"; echo "$extra"; status=1
fi
[ $status = 0 ] && echo "exports as intended ($(wc -l <<<"$names") symbols)"
exit $status
