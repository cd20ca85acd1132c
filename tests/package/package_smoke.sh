#!/usr/bin/env bash
# The package as a shop gets it: made by CPack, made a second time the same bytes, checked by
# lintian, hardening-check and desktop-file-validate, unpacked into a scratch root, and the
# installed program used twice with a scratch home: the first start lays out the books and
# makes the day's automatic copy; the second sells once from a lot put in between. Then the
# books and the copies are checked, their modes too, and a third start after the books are
# removed restores them from the automatic copy. A last start under an X server shows the
# window class that the menu entry names.
# usage: package_smoke.sh BUILD_DIR SOURCE_DIR SMOKE_DRIVER_SO CPACK
set -euo pipefail
build=$1 src=$2 driver=$3 cpack=$4
key="PRAGMA key='wdkrp52917046'; PRAGMA cipher_page_size=4096;"
scratch=$(mktemp -d)
xvfb=
trap '[[ -z $xvfb ]] || kill "$xvfb"; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cpack_into() { "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$1" >"$1.log" 2>&1; }
pack() { (umask 022; cpack_into "$1") || { cat "$1.log"; fail "cpack"; }; }

pack "$scratch/out"
deb=$(ls "$scratch"/out/tessaly_*.deb)
echo "package: $(basename "$deb")"

# Made again from the same build, its own files (the installation database, the icon, the
# compressed documents) made afresh, in another time zone and locale: the same bytes. Two full
# builds would take CI twice the time; the compiled program's part is that it names no folder
# of the build (below), so where it was built cannot show in its bytes.
TZ=Asia/Shanghai LC_ALL=C pack "$scratch/again"
if ! cmp "$deb" "$scratch/again/$(basename "$deb")"; then
  dpkg -x "$deb" "$scratch/one" && dpkg -x "$scratch/again/$(basename "$deb")" "$scratch/two"
  diff -rq "$scratch/one" "$scratch/two" || true
  fail "a second package from the same build differs"
fi
# Under another umask CPack would give folders and members other modes: it is refused.
! (umask 077; cpack_into "$scratch/masked") || fail "cpack made a package under umask 077"
grep -q 'make the package under umask 022' "$scratch/masked.log" || { cat "$scratch/masked.log"; fail "cpack under umask 077"; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null ||
                             dpkg-parsechangelog -l "$src/packaging/changelog" -STimestamp)}
dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time >"$scratch/members"
stamp=$(TZ=UTC date -d "@$epoch" '+%F %T')
awk -v stamp="$stamp" '$2 != "root/root" || $4 " " $5 != stamp' "$scratch/members" >"$scratch/odd"
[[ ! -s $scratch/odd ]] || { cat "$scratch/odd"; fail "members not root's or not dated $stamp (the commit)"; }
awk '{ sub("/$", "", $6); print $6 }' "$scratch/members" | LC_ALL=C sort -c || fail "the members are not in sorted order"
# gzip's header: no file name, no time.
timeless() { [[ $(od -An -tx1 -N8 "$1" | tr -d ' \n') == 1f8b080000000000 ]]; }
mkdir "$scratch/ar"
(cd "$scratch/ar" && ar x "$deb")
for member in control.tar.gz data.tar.gz; do
  timeless "$scratch/ar/$member" || fail "$member has a name or time in its gzip header"
done
echo "the same bytes twice; every member root's and dated $stamp"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in qt6-translations-l10n libsqlcipher libqt6widgets6 libqt6gui6; do
  [[ $depends == *"$need"* ]] || fail "the package does not depend on $need"
done
# The X11 platform plugin comes with Qt GUI's own package, which the library depends name.
[[ $depends != *qt6-qpa-plugins* ]] || fail "the package depends on qt6-qpa-plugins, which holds no plugin it uses"
xcb=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' | cut -d: -f1 | sort -u)
tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$xcb" ||
  fail "the X11 platform plugin's package $xcb is not among the depends"

lintian --no-tag-display-limit "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
! grep -q '^E: ' "$scratch/lintian.log" || fail "lintian reports errors"

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/tessaly usr/share/tessaly/data/datas.mdb usr/share/tessaly/img/login.jpg \
         usr/share/applications/org.tessaly.Tessaly.desktop usr/share/metainfo/org.tessaly.Tessaly.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/tessaly.svg usr/share/icons/hicolor/256x256/apps/tessaly.png; do
  [[ -e $root/$f ]] || fail "the package lacks /$f"
done
for doc in usr/share/man/man1/tessaly.1.gz usr/share/doc/tessaly/changelog.gz; do
  timeless "$root/$doc" || fail "/$doc has a name or time in its gzip header"
done

# Built as dpkg-buildflags builds a package: every hardening feature it turns on is in the program.
features=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening)
enabled() { awk -v f="$1" '$1 == "Feature:" { n = $2 } $1 == "Enabled:" && n == f { print $2 }' <<<"$features" | grep -qx yes; }
unasked=()
for pair in pie:--nopie stackprotector:--nostackprotector fortify:--nofortify relro:--norelro \
            bindnow:--nobindnow branch:--nocfprotection; do
  enabled "${pair%%:*}" || unasked+=("${pair#*:}")
done
hardening-check "${unasked[@]}" "$root/usr/bin/tessaly" || fail "the program lacks a hardening feature"
for program in "$root/usr/bin/tessaly" "$build/bin/tessaly"; do
  for folder in "$src" "$build"; do
    ! grep -qaF "$folder" "$program" || fail "$program names $folder"
  done
done

# The menu entry: valid, in Chinese too, and naming the window class the program's windows carry.
entry=$root/usr/share/applications/org.tessaly.Tessaly.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
for k in 'Name[zh_CN]' 'GenericName[zh_CN]' 'Comment[zh_CN]' StartupWMClass; do
  grep -qF "$k=" "$entry" || fail "the desktop entry has no $k"
done
wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")

home=$scratch/home
mkdir -p "$home"
data=$home/.local/share/Tessaly
run() {
  env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" QT_QPA_PLATFORM=offscreen LD_PRELOAD="$driver" "$@" \
    timeout 60 "$root/usr/bin/tessaly" 2>&1 | tee "$scratch/run.log"
  local status=${PIPESTATUS[0]}
  [[ $status == 0 ]] || fail "the installed program ended with $status"
}
books() { sqlcipher "$1" "$key $2" | tail -n 1; }

run
db=$data/data/datas.mdb
[[ -f $db ]] || fail "the first start made no books in $data"
today=$(date +%F)
copy=$data/bakdata/自动备份/$today.mdb
[[ -f $copy ]] || fail "no automatic copy $copy"
[[ -z $(find "$root" -name config.ini -o -name bakdata) ]] || fail "data written into the installed program's folders"
cmp -s "$db" "$root/usr/share/tessaly/data/datas.mdb" && echo "the books start as the installation database"

sqlcipher "$db" "$key insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期,备注)
  values('SMOKE1','龙井','杭州','净茶',10,10,38,'$today','');" >/dev/null
copied=$(stat -c %Y "$copy")

run TESSALY_SMOKE_LOT=SMOKE1
grep -q '^smoke: box "是否确定出售此商品!" \[确定' "$scratch/run.log" || fail "the sale was not asked with Qt's Chinese buttons"
[[ $(books "$db" "select count(*) from 销售记录;") == 1 ]] || fail "the sale is not in the books"
[[ $(books "$db" "select 剩余重量 from 库存管理 where 编号='SMOKE1';") == 8.5 ]] || fail "the lot did not fall by 1.5"
[[ $(stat -c %Y "$copy") == "$copied" ]] || fail "the second start of the day copied again"
[[ $(books "$copy" "pragma integrity_check;") == ok ]] || fail "the automatic copy is not sound"
[[ $(books "$copy" "select count(*) from 库存管理;") == 0 ]] || fail "the automatic copy is not the books as they were"
echo "sold once; books and automatic copy checked in $data"

# Another local user reads nothing of the shop.
[[ $(stat -c %a "$data") == 700 && $(stat -c %a "$data/data") == 700 && $(stat -c %a "$data/bakdata") == 700 ]] ||
  fail "the data folders are open to other users: $(stat -c '%a %n' "$data" "$data/data" "$data/bakdata")"
[[ $(stat -c %a "$db") == 600 && $(stat -c %a "$copy") == 600 ]] ||
  fail "the books or the copy are open to other users: $(stat -c '%a %n' "$db" "$copy")"

# Books lost from a data folder used before are not replaced by empty ones: the recovery window
# offers the automatic copy, which goes back in.
rm "$db"
run
grep -q '^smoke: recovery offers [1-9]' "$scratch/run.log" || fail "no recovery window offered the automatic copy"
[[ $(books "$db" "pragma integrity_check;") == ok ]] || fail "the restored books are not sound"
ls "$data/data" | grep -q '^datas.mdb$' || fail "no books after the recovery"
echo "lost books came back from the automatic copy"

# Under an X server the windows carry the class the menu entry names, so a desktop puts them under it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
[[ -s $scratch/display ]] || { cat "$scratch/xvfb.log"; fail "no X server"; }
run QT_QPA_PLATFORM=xcb DISPLAY=":$(cat "$scratch/display")" TESSALY_SMOKE_XPROP=1
grep -qF "smoke: WM_CLASS(STRING) = \"tessaly\", \"$wmclass\"" "$scratch/run.log" ||
  fail "the window class is not the desktop entry's StartupWMClass $wmclass"
echo "the windows' class is $wmclass, as the menu entry says"
