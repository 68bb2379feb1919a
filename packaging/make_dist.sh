#!/usr/bin/env bash
# Makes the DOS distribution: a ZIP and a 1.44 MB FAT12 floppy image holding
# the same files, laid out as DOS package collections expect:
#
#   FILE_ID.DIZ        the one-paragraph description (at most 45 columns)
#   BIN\ZEFO.EXE
#   BIN\MOUSERES.EXE
#   DOC\LEGGIMI.TXT    the instructions, in Italian
#
#   make_dist.sh VERSION ZEFO.EXE MOUSERES.EXE SRCDIR OUTDIR ZIP IMAGE
#
# The texts are kept in UTF-8 with LF in SRCDIR (leggimi.txt, file_id.diz)
# and shipped in code page 437 with CR LF; iconv fails on a character code
# page 437 lacks, so such a text never ships. @VERSION@ in them becomes
# VERSION. Every file and folder gets one fixed date (2026-01-01 12:00 UTC;
# mtools takes it from SOURCE_DATE_EPOCH for the folders it makes), so the
# ZIP and the image are the same bytes from build to build. Needs iconv, zip
# and mtools.
set -euo pipefail
version=$1 zefo=$2 mouseres=$3 src=$4 out=$5 zip_out=$6 image_out=$7

stage=$out/stage
rm -rf "$stage" "$zip_out" "$image_out"
mkdir -p "$stage/BIN" "$stage/DOC"

dos_text() {  # SOURCE DEST: UTF-8 with LF in, CP437 with CR LF out
  sed "s/@VERSION@/$version/g" "$1" | iconv -f UTF-8 -t CP437 | sed 's/$/\r/' >"$2.tmp"
  mv "$2.tmp" "$2"
}
dos_text "$src/leggimi.txt" "$stage/DOC/LEGGIMI.TXT"
dos_text "$src/file_id.diz" "$stage/FILE_ID.DIZ"
cp "$zefo" "$stage/BIN/ZEFO.EXE"
cp "$mouseres" "$stage/BIN/MOUSERES.EXE"

files=(FILE_ID.DIZ BIN/ZEFO.EXE BIN/MOUSERES.EXE DOC/LEGGIMI.TXT)
export SOURCE_DATE_EPOCH=1767268800
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# -X: no Unix extra fields, -D: no directory entries (DOS unzips make them).
(cd "$stage" && TZ=UTC zip -q -X -D "$zip_out.tmp" "${files[@]}")
mv "$zip_out.tmp" "$zip_out"

# A fixed serial number and the files' own dates (-m).
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
mformat -C -i "$image_out.tmp" -f 1440 -v ZEFO -N 1A2B3C4D ::
mmd -i "$image_out.tmp" ::BIN ::DOC
for f in "${files[@]}"; do
  mcopy -m -i "$image_out.tmp" "$stage/$f" "::$f"
done
mv "$image_out.tmp" "$image_out"
