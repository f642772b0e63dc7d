#!/usr/bin/env bash
# A CUPS scheduler of the test's own, touching nothing of the system's: everything under DIR, on
# 127.0.0.1:PORT. Two queues: Labels (the 5 x 3 inch PPD of packaging/, a PDF a job) and Raw (no
# driver: raw jobs byte for byte); a backend copies each job to DIR/out/. The caller starts cupsd
# itself between the two steps (cupsd -f -c DIR/cupsd.conf -s DIR/cups-files.conf), so that it
# can stop it by its pid and reap it.
#   private_cupsd.sh prepare DIR PORT
#   private_cupsd.sh queues DIR PORT PPD   (waits for the scheduler, then adds the queues)
set -eu
cmd=$1 dir=$2 port=$3
if [[ $cmd == queues ]]; then
  export CUPS_SERVER=127.0.0.1:$port
  for _ in $(seq 150); do
    lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
  done
  lpstat -r >/dev/null 2>&1 || { echo "cupsd did not start" >&2; cat "$dir/log/"* >&2; exit 1; }
  lpadmin -p Labels -E -v "parvelt-copy:$dir/out" -P "$4" 2>/dev/null
  lpadmin -p Raw -E -v "parvelt-copy:$dir/out" 2>/dev/null
  exit 0
fi
chmod 0755 "$dir"
mkdir -p "$dir"/{spool,cache,state,tmp,log,out,bin/filter,bin/backend}
chmod 0777 "$dir/out"
chmod 0710 "$dir/spool"; chgrp lp "$dir/spool"
chmod 1777 "$dir/tmp"
sys=/usr/lib/cups
for sub in daemon cgi-bin driver notifier monitor; do
  [[ -e $sys/$sub ]] && ln -s "$sys/$sub" "$dir/bin/$sub"
done
for f in "$sys"/filter/*; do ln -s "$f" "$dir/bin/filter/"; done
# cupsd hands filters CHARSET=utf-8, and texttopdf then embeds a font pdftotext cannot read back;
# with US-ASCII it uses the built-in Courier.
cat >"$dir/bin/filter/parvelt-texttopdf" <<'SH'
#!/bin/sh
CHARSET=us-ascii exec /usr/lib/cups/filter/texttopdf "$@"
SH
cat >"$dir/bin/backend/parvelt-copy" <<'SH'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'file parvelt-copy:/out "Unknown" "Copy job to file"'; exit 0; fi
out=${DEVICE_URI#parvelt-copy:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$out/job-$1.tmp" && mv "$out/job-$1.tmp" "$out/job-$1"
SH
chmod 0755 "$dir/bin/filter/parvelt-texttopdf" "$dir/bin/backend/parvelt-copy"
echo "text/plain application/pdf 10 parvelt-texttopdf" >"$dir/local.convs"
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ServerBin $dir/bin
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
FileDevice Yes
CONF
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Listen 127.0.0.1:$port
Browsing No
WebInterface No
LogLevel info
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
