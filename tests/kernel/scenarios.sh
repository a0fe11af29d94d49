# The scenarios of the real-kernel tier, run by the guest's init. Each runs twice: on the real
# stack (fx2gadget boards behind dummy_hcd, the kernel's usbfs, udevd, libusb) and under fx2sim
# (the same board options, the same vantrel, umockdev in place of the kernel); then the two runs'
# exit status, standard output and error, files left in the working folder, EEPROM contents and
# transfer logs are compared. One line per scenario:
#   FX2-SCENARIO|<name>|<real stack's result>|<fx2sim's result>|same|<expected difference or ->
# ("DIFFERS" in place of "same", and the differences after it, when they do not agree).
# Sourced with the word "lib" it only defines the helpers, for the command under fx2sim.
V=/opt/fx2/bin/vantrel
S=/opt/fx2/bin/fx2sim
G=/opt/fx2/bin/fx2gadget
GADGETS=/sys/kernel/config/usb_gadget
W=/tmp/w
CTL=$W/ctl
export V S G W CTL

# Waits up to $1 tenths of a second for the condition $2 (a shell command) to hold.
await() {
  i=0
  until eval "$2"; do
    i=$((i + 1))
    [ $i -ge "$1" ] && return 1
    sleep 0.1
  done
}

# Board N plugged in or pulled out: on the real stack its gadget is bound to or unbound from
# dummy_udc.(N-1), the device controller behind bus N's virtual host; under fx2sim, through the
# control FIFO.
plug() {
  if [ "$STACK" = real ]; then
    await 50 "echo dummy_udc.$(($1 - 1)) 2>/dev/null > $GADGETS/fx2g$1/UDC"
  else
    echo "add $1" >"$CTL"
  fi
}
unplug() {
  if [ "$STACK" = real ]; then echo "" >"$GADGETS/fx2g$1/UDC"; else echo "remove $1" >"$CTL"; fi
}
# Waits until board N is on its bus (real) and udev is through with it.
present() { [ "$STACK" = sim ] || { await 100 "[ -e /sys/bus/usb/devices/$1-1 ]" && udevadm settle; }; }
gone() { [ "$STACK" = sim ] || await 100 "[ ! -e /sys/bus/usb/devices/$1-1 ]"; }


# The scenarios' commands, run in the working folder.
read_small() { $V -t 24LC02 -r out.hex; }
program_small() { $V -t 24LC02 -p small_new.hex; }
verify_small() { $V -t 24LC02 -v small_old.hex; }
read_large() { $V -t 24LC128 -r out.hex; }
program_large() { $V -t 24LC128 -p large_new.hex; }
verify_large() { $V -t 24LC128 -v large_new.hex; }
all_read() { $V --all -t 24LC02 -r out.hex; }
# Arriving, leaving and arriving again while --each waits; on the real stack through udevd.
each_twice() {
  : >each.out
  $V --each --count 2 -t 24LC02 -r out.hex >each.out &
  pid=$!
  await 100 "grep -q 'EEPROM action' each.out" && sleep 0.5
  plug 1
  await 300 "grep -q ': OK$' each.out"
  unplug 1
  gone 1
  sleep 0.5
  plug 1
  await 300 "[ \$(grep -c ': OK$' each.out) -ge 2 ]" || kill -TERM $pid
  wait $pid
  status=$?
  cat each.out
  rm each.out
  return $status
}
# The kernel's usbtest driver binds 04B4:8613; vantrel detaches it to claim the board and gives
# it back when it releases the board. fx2sim has no kernel drivers.
driver_of() { basename "$(readlink /sys/bus/usb/devices/1-1:1.0/driver 2>/dev/null)" 2>/dev/null; }
with_driver() {
  [ "$STACK" = real ] && echo "driver before: $(driver_of)" >&2
  $V -t 24LC02 -r out.hex
  status=$?
  # At once: the release that gives the board back to the driver ends before vantrel does.
  [ "$STACK" = real ] && echo "driver after: $(driver_of)" >&2
  return $status
}
# The first error line of a run's output, or its last line.
outcome() { grep -m 1 'Error: ' "$1" || grep -v '^$' "$1" | tail -n 1; }
# Two vantrel processes at once: one claims the board, the other is refused (BUSY).
two_at_once() {
  $V -t 24LC02 -r a.hex >a.out &
  a=$!
  $V -t 24LC02 -r b.hex >b.out &
  b=$!
  wait $a
  echo "status $?: $(outcome a.out)" >>both
  wait $b
  echo "status $?: $(outcome b.out)" >>both
  sort both
  rm a.out b.out both
  # The one read, under whichever name.
  cat a.hex b.hex 2>/dev/null >read.hex
  rm -f a.hex b.hex
}

[ "$1" = lib ] && return 0

# Transfer numbers of the firmware's bootstrap: a 24LC02 read makes it and 4 EEPROM reads.
bootstrap_transfers() {
  rm -rf $W && mkdir -p $W/work && cp /data/small_old.bin $W/board.bin
  (cd $W/work && $S --eeprom-type 24LC02 --eeprom $W/board.bin --log $W/log -- $V -t 24LC02 -r out.hex >/dev/null)
  echo $(($(wc -l <$W/log) - 4))
}
BOOT=$(bootstrap_transfers)

# Scenario settings, set by each scenario before `run`:
#   BOARDS      how many boards (1 or 2); board N is on port N-1, bus N
#   IDS_N OPTS_N IMAGE_N UNPLUGGED_N   its ids, board options, starting EEPROM image, and
#               "--unplugged" when it is not there at the start
#   body        a function run in the working folder with STACK=real or sim; its standard
#               output, error and status are the run's
#   SORT        "yes": compare the lines of output sorted (boards served at the same time)
#   NORMALIZE   a sed script applied to both runs' output before they are compared, and EXPECTED
#               the reason for it
reset_settings() {
  BOARDS=1
  IDS_1=04B4:8613 IDS_2=0925:3881
  OPTS_1="--eeprom-type 24LC02" OPTS_2="--eeprom-type 24LC02"
  IMAGE_1=small_old.bin IMAGE_2=small_other.bin
  UNPLUGGED_1="" UNPLUGGED_2=""
  SORT=no NORMALIZE="" EXPECTED="-"
}

prepare() {
  rm -rf $W && mkdir -p $W/work
  n=1
  while [ $n -le $BOARDS ]; do
    eval "cp /data/\$IMAGE_$n $W/board$n.bin"
    n=$((n + 1))
  done
  cp /data/*.hex $W/work/
}

run_real() {
  STACK=real
  export STACK
  prepare
  n=1
  while [ $n -le $BOARDS ]; do
    eval "ids=\$IDS_$n opts=\$OPTS_$n unplugged=\$UNPLUGGED_$n"
    # shellcheck disable=SC2086
    $G --udc dummy_udc.$((n - 1)) --name fx2g$n --board $ids $opts --eeprom $W/board$n.bin --log $W/log.$n \
      $unplugged 2>>$W/gadget.err &
    eval "gadget_$n=$!"
    [ -n "$unplugged" ] || present $n || echo "board $n did not arrive" >>$W/gadget.err
    n=$((n + 1))
  done
  (cd $W/work && "$body" >$W/out 2>$W/err)
  echo $? >$W/status
  n=1
  while [ $n -le $BOARDS ]; do
    eval "kill -TERM \$gadget_$n; wait \$gadget_$n"
    gone $n
    n=$((n + 1))
  done
}

run_sim() {
  STACK=sim
  export STACK
  prepare
  boards=""
  n=1
  while [ $n -le $BOARDS ]; do
    eval "boards=\"\$boards --board \$IDS_$n \$OPTS_$n --eeprom $W/board$n.bin --port $n-1 \$UNPLUGGED_$n\""
    n=$((n + 1))
  done
  # shellcheck disable=SC2086
  $S $boards --log $W/simlog --control $CTL -- sh -c ". /data/scenarios.sh lib; cd $W/work && $body >$W/out 2>$W/err"
  echo $? >$W/status
  # One log per board, as the gadgets write them.
  n=1
  while [ $n -le $BOARDS ]; do
    awk -v n=$n '$2 == n { $2 = 1; print }' $W/simlog >$W/log.$n
    n=$((n + 1))
  done
}

# What a run left, in the form in which both stacks' runs are compared.
summarize() {
  d=$1
  stamp='s/[0-9]\{8\}-[0-9]\{6\}/<time>/g'
  for stream in out err; do
    sed -e "$stamp" ${NORMALIZE:+-e "$NORMALIZE"} $d/$stream >$d/$stream.norm
    [ $SORT = yes ] && sort -o $d/$stream.norm $d/$stream.norm
  done
  (cd $d/work && for f in *; do echo "$(md5sum <"$f" | cut -c1-32) $f"; done) | sed -e "$stamp" | sort >$d/files
  n=1
  : >$d/eeprom
  : >$d/logs
  while [ $n -le $BOARDS ]; do
    echo "board $n $(md5sum <$d/board$n.bin | cut -c1-32)" >>$d/eeprom
    # The kernel sets configuration 1 at enumeration; vantrel sets none on a board that has it.
    grep -v ' SETCONFIG ' $d/log.$n | sed "s/^/board $n: /" >>$d/logs
    n=$((n + 1))
  done
}

# The exit status and the first error line, or the last line when there is none.
result_of() { echo "exit $(cat $1/status): $(outcome $1/out | cut -c1-100)"; }

passed=0
failed=0
index=0
# "fx2only=N" on the kernel's command line runs scenario N alone.
only=$(sed -n 's/.*fx2only=\([0-9]*\).*/\1/p' /proc/cmdline)
run() {
  name=$1
  index=$((index + 1))
  [ -z "$only" ] || [ "$only" = $index ] || return 0
  results=/tmp/results/$index
  r=$results/real
  s=$results/sim
  rm -rf $results && mkdir -p $results
  run_real
  mv $W $r
  run_sim
  mv $W $s
  summarize $r
  summarize $s
  differences=""
  for part in status out.norm err.norm files eeprom logs; do
    cmp -s $r/$part $s/$part || differences="$differences $part"
  done
  [ -s $r/gadget.err ] && differences="$differences gadget-errors"
  extra=$(check 2>&1) || differences="$differences check($extra)"
  if [ -z "$differences" ]; then
    verdict=same
    passed=$((passed + 1))
  else
    verdict="DIFFERS:$differences"
    failed=$((failed + 1))
  fi
  echo "FX2-SCENARIO|$name|$(result_of $r)|$(result_of $s)|$verdict|$EXPECTED"
  if [ -n "$differences" ]; then
    for part in status out.norm err.norm files eeprom logs; do
      diff -u $r/$part $s/$part 2>&1 | head -n 20 | sed "s/^/  /"
    done
    sed "s/^/  gadget: /" $r/gadget.err 2>/dev/null | head -n 5
  fi
}
# A further check of the real run, none by default; a failure names what it found.
check() { :; }


scenario() { reset_settings; check() { :; }; }

scenario; body=read_small; run "read 24LC02"
scenario; body=program_small; run "program 24LC02"
scenario; body=verify_small; run "verify 24LC02"
scenario; OPTS_1="--eeprom-type 24LC128"; IMAGE_1=large_old.bin; body=read_large; run "read 24LC128"
scenario; OPTS_1="--eeprom-type 24LC128"; IMAGE_1=large_old.bin; body=program_large; run "program 24LC128"
scenario; OPTS_1="--eeprom-type 24LC128"; IMAGE_1=large_new.bin; body=verify_large; run "verify 24LC128"
scenario; BOARDS=2; SORT=yes; body=all_read; run "--all, two boards"
scenario; UNPLUGGED_1=--unplugged; body=each_twice; run "--each: arrives, leaves, arrives"
scenario; OPTS_1="--eeprom-type 24LC02 --fail-at $((BOOT + 3)):timeout"; body=read_small; run "timeout"
scenario; OPTS_1="--eeprom-type 24LC02 --fail-at $((BOOT + 1)):stall"; body=read_small; run "stall"
scenario; OPTS_1="--eeprom-type 24LC02 --fail-at $((BOOT + 2)):short"; body=read_small; run "short transfer"
# The third block written; the firmware's settings and the 4 reads of the backup come before it.
scenario
OPTS_1="--eeprom-type 24LC02 --fail-at $((BOOT + 4 + 1 + 3)):unplug"
NORMALIZE='s/USB error = -[0-9]*)/USB error = <code>)/'
EXPECTED="the unplug's code: the real stack's and fx2sim's, each as its host gives it"
body=program_small
run "unplug mid-write"
scenario
check() { grep -q 'driver after: usbtest' $r/err || echo "usbtest not attached again"; }
NORMALIZE='/^driver /d'
EXPECTED="the usbtest driver's lines: fx2sim has no kernel drivers"
body=with_driver
insmod "$(grep '/usbtest.ko$' /etc/fx2-modules)"
run "kernel driver attached again"
rmmod usbtest
scenario; body=two_at_once; run "two vantrel processes at once"

echo "FX2-TIER-RESULT passed=$passed failed=$failed"
