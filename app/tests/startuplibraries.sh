#!/bin/bash
# What the program loads before its first window, as the dynamic linker resolves it: neither the
# capture engine nor the codecs, Qt Multimedia or OpenCV's image-file libraries, which come with
# the recorder and the camera plug-ins at their first use.
set -euo pipefail
program=$1
libraries=$(ldd "$program")
if grep -q "not found" <<<"$libraries"; then
  echo "unresolved:"; grep "not found" <<<"$libraries"; exit 1
fi
late=$(grep -oE '(libGrabdex|libVidcodra|libavcodec|libavformat|libswscale|libQt6Multimedia|libopencv_imgcodecs|libgdal)[^ ]*' \
  <<<"$libraries" || true)
if [ -n "$late" ]; then
  echo "loaded at start though only later uses need them:"; echo "$late"; exit 1
fi
echo "$(wc -l <<<"$libraries") libraries at start, none of the late ones"
