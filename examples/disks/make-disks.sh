#!/bin/sh
# Rebuilds DISK1 and DISK2 of the demo distribution set from source/.
#
# mscompress writes NAME_ (an underscore appended to the whole name) and records no original
# name. For the old 8.3 convention we rename NAME.EXT_ to NAME.EX_ and, where the name is to
# be recorded, put the replaced last character into the header's byte at offset 9.
# mscompress mangles files shorter than 16 bytes, so every source file is longer than that.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src="$here/source"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$here/DISK1" "$here/DISK2"
mkdir -p "$here/DISK1" "$here/DISK2"

# compress SOURCE DISK RECORD: SOURCE (relative to source/) compressed onto DISK as the
# underscore name; RECORD=yes keeps the original last character in the header.
compress() {
    name=$(basename "$1")
    cp "$src/$1" "$work/$name"
    mscompress "$work/$name" >/dev/null
    short=$(printf '%s' "$name" | sed 's/.$/_/')
    if [ "$3" = yes ]; then
        last=$(printf '%s' "$name" | tail -c 1)
        printf '%s' "$last" | dd of="$work/${name}_" bs=1 seek=9 conv=notrunc status=none
    fi
    mv "$work/${name}_" "$here/$2/$short"
    rm -f "$work/$name"
}

cp "$src/SETUP.LST" "$here/DISK1/SETUP.LST"

# ini.dat, the INI entries written after the copy: a count is 2 bytes (low byte first), a
# string is its length twice and then its characters. The entries point the database engine
# at the system directory, where the alias stage then finds it, and record the install folder.
count() { printf "\\$(printf '%03o' "$1")\\000"; }
str() { n=$(printf '%s' "$1" | wc -c); printf "\\$(printf '%03o' "$n")\\$(printf '%03o' "$n")%s" "$1"; }
{
    count 1; str '%W\WIN.INI'
    count 2
    str '[IDAPI]';        count 1; str 'DLLPATH=%S'
    str '[Velmora Demo]'; count 1; str 'InstallDir=%I'
} >"$here/DISK1/INI.DAT"
cp "$src/README.TXT" "$here/DISK1/README.TXT"   # stored uncompressed
compress VELDEMO.INI DISK1 yes
compress VELDEMO.HLP DISK1 yes
compress SAMPLES/SAMPLE1.DAT DISK2 yes
compress SAMPLES/SAMPLE2.DAT DISK2 yes
compress NOTES.TXT DISK2 no   # installs under its compressed name NOTES.TX_
compress VELSHR.DAT DISK2 yes

# Everything must read back as it went in.
for f in VELDEMO.INI:DISK1/VELDEMO.IN_ VELDEMO.HLP:DISK1/VELDEMO.HL_ \
    SAMPLES/SAMPLE1.DAT:DISK2/SAMPLE1.DA_ SAMPLES/SAMPLE2.DAT:DISK2/SAMPLE2.DA_ \
    NOTES.TXT:DISK2/NOTES.TX_ VELSHR.DAT:DISK2/VELSHR.DA_; do
    msexpand <"$here/${f#*:}" | cmp -s - "$src/${f%%:*}" || { echo "bad: $f" >&2; exit 1; }
done
echo "disks written to $here/DISK1 and $here/DISK2"
