#!/usr/bin/env bash
# The package as a shop gets it: made by CPack, checked by lintian and hardening-check,
# unpacked into a scratch root, and the installed program used twice with a scratch home: the
# first start lays out the books and makes the day's automatic copy; the second sells once
# from a lot put in between. Then the books and the copies are checked, their modes too, and
# a third start after the books are removed restores them from the automatic copy.
# usage: package_smoke.sh BUILD_DIR SMOKE_DRIVER_SO CPACK
set -euo pipefail
build=$1 driver=$2 cpack=$3
key="PRAGMA key='wdkrp52917046'; PRAGMA cipher_page_size=4096;"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/out/tessaly_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in qt6-translations-l10n qt6-qpa-plugins libsqlcipher libqt6widgets6; do
  [[ $depends == *"$need"* ]] || fail "the package does not depend on $need"
done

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

# Built as dpkg-buildflags builds a package: every hardening feature it turns on is in the program.
features=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening)
enabled() { awk -v f="$1" '$1 == "Feature:" { n = $2 } $1 == "Enabled:" && n == f { print $2 }' <<<"$features" | grep -qx yes; }
unasked=()
for pair in pie:--nopie stackprotector:--nostackprotector fortify:--nofortify relro:--norelro \
            bindnow:--nobindnow branch:--nocfprotection; do
  enabled "${pair%%:*}" || unasked+=("${pair#*:}")
done
hardening-check "${unasked[@]}" "$root/usr/bin/tessaly" || fail "the program lacks a hardening feature"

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
