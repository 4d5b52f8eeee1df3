#!/usr/bin/env bash
# What the reference pages and the help patches state about the objects'
# output, rendered and measured. One table: each row names a page (or help
# patch), the sentence it holds, and a check that renders the case with the
# runner (and in Pd, for what a help patch says about Pd) and measures it.
#
# A sentence is written as the page has it, with each stated value in braces:
# "repeats every {26} samples". The page's text (lines joined, a Pd patch's
# escapes removed, U+2212 read as "-") must hold the sentence, and each value
# in braces is taken from the page, not from the table, and handed to the
# check: a page that states a wrong value, or no longer says the sentence,
# fails.
#   statements_test.sh ROOT MXHOST PD|- PD_MODULE_DIR|- [OBJECT]
# With OBJECT (a target: duvane, moirels, ...), only the rows of that object's
# pages (docs/reference/OBJECT.md and its help patch), so that each object's
# sentences are that object's test.
set -u
root=$(realpath "$1") mxhost=$(realpath "$2") pd=$3 pd_modules=$4 object=${5:-}
objects=" $("$root/scripts/objects.sh" --targets | tr '\n' ' ')"
[ "$pd_modules" = - ] || pd_modules=$(realpath "$pd_modules")
work=$(mktemp -d "${TMPDIR:-/tmp}/mx-statements.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- the table ----
# PAGE | SENTENCE | CHECK [ARGUMENTS...]: the check gets its arguments, then
# the values the page states.
rows=(
  # tivok~
  "docs/reference/tivok.md|writes {0.46875}, {0}, {0.46875}, {0}, ... (tone control {4} at full volume, frequency {0})|tivok_first_samples"
  "docs/reference/tivok.md|channels 1 and 2 mixed, {0} .. {0.9375} in steps of {1}/{32}|tivok_levels"
  "help/tivok~-help.pd|both channels mixed: {0} .. {0.9375} in steps of {1}/{32}|tivok_levels"
  "docs/reference/tivok.md|A new object is silent (volume {0})|tivok_new_is_silent"
  "docs/reference/tivok.md|(tone {17} is {1}, {-1} is {15}, volume {16} is {0}, 2^{32} + {5} is {5})|tivok_register_wrap"
  "help/tivok~-help.pd|(tone {17} is {1} , {-1} is {15} , volume {16} is {0})|tivok_register_wrap"
  "docs/reference/tivok.md|| {0}, {11} | one constant level: silent once the DC is blocked | none ||tivok_constant"
  "docs/reference/tivok.md|| {1} | buzz | {15} ||tivok_period"
  "docs/reference/tivok.md|| {2}, {3} | buzz | {465} ||tivok_period"
  "docs/reference/tivok.md|| {4}, {5} | square wave (a pure tone) | {2} ||tivok_period"
  "docs/reference/tivok.md|| {6}, {10} | pulse wave, {13} steps up and {18} down | {31} ||tivok_pulse"
  "docs/reference/tivok.md|| {7}, {9} | buzz | {31} ||tivok_period"
  "docs/reference/tivok.md|| {8} | noise | {511} ||tivok_period"
  "docs/reference/tivok.md|| {12}, {13} | square wave, a third of tone 4's pitch | {6} ||tivok_period"
  "docs/reference/tivok.md|| {14} | pulse wave, {39} steps up and {54} down | {93} ||tivok_pulse"
  "docs/reference/tivok.md|| {15} | buzz | {93} ||tivok_period"
  "docs/reference/tivok.md|Tone {4} at frequency {12} repeats every {26} samples: {1696} Hz at {44100} Hz|tivok_tone_at_rate 1"
  "docs/reference/tivok.md|tone {4} at frequency {12} repeats every {13} samples at rate {2}|tivok_rate_period"
  "docs/reference/tivok.md|Tone {4} at frequency {12} and rate {0.5} repeats every {52} samples ({848} Hz), with its strongest partial near {2.5} kHz|tivok_rate_partial"
  "docs/reference/tivok.md|at rate {0.25} every {104} samples|tivok_rate_period_same 4 12"
  "help/tivok~-help.pd|A pure tone (tone {4}) at frequency F and a rate of {1} or more sounds at rate x samplerate / ({2} x (F + {1})) Hz|tivok_formula"
  "help/tivok~-help.pd|the divider counts F + {1} chip steps ({3} x (F + {1}) for tones {12} to {15})|tivok_divider"
  "help/tivok~-help.pd|Tones: {4} {5} a square wave (pure) , {12} {13} the same a third as high , {6} {10} a pulse wave {31} steps long , {14} the same a third as high , {1} {2} {3} {7} {9} {15} buzzes , {8} noise , {0} {11} a constant level (silent here)|tivok_help_tones"
  "help/tivok~-help.pd|at {0.5} it repeats every {52} samples ({848} Hz) with its strongest partial near {2.5} kHz|tivok_rate_partial_help"
  "help/tivok~-help.pd|rate {1}: the chip's own speed , {2}: an octave up|tivok_octave"
  "docs/reference/tivok.md|writes the register; it takes effect at the start of the next vector, every write in order|tivok_writes_next_vector"
  "docs/reference/tivok.md|A word there (\`tivok~ x\`) refuses to make the object, in Pd as in the runner|word_refused tivok~"
  # moirels
  "docs/reference/moirels.md|per generation, cell by cell ({0} to {24}, cell = {5} × ROW + COLUMN): \`{1} ROW COLUMN FREQUENCY\` then \`{2} ROW COLUMN AMPLITUDE\`; after the last cell, \`{0}\`|moirels_order"
  "help/moirels-help.pd|per generation , cell by cell from {0} to {24} (cell = {5} x row + column , row and column {0}..{4}): \"{1} ROW COLUMN FREQUENCY\" then \"{2} ROW COLUMN AMPLITUDE\" , and after the last cell the number {0} to close it|moirels_order_help"
  "help/moirels-help.pd|one generation: cell by cell its frequency and its amplitude , then a closing {0}|moirels_closing"
  "help/moirels-help.pd|<= for each cell \"{1} ROW COLUMN FREQUENCY\" then \"{2} ROW COLUMN AMPLITUDE\" , after the last cell {0}|moirels_order_short"
  "docs/reference/moirels.md|prints \`grid 0: {1} {0} {0} ...\` and the rest of the first generation of a new grid ({50} lists and \`{0}\`)|moirels_example"
  "docs/reference/moirels.md|A new object starts with frequencies {50}, {100}, ..., {1250} and amplitudes {100}|moirels_start"
  "help/moirels-help.pd|every moirels starts with frequencies {50} {100} ... {1250} and all amplitudes at {100}|moirels_start"
  "docs/reference/moirels.md|starts from the same state each time the module is loaded, so a patch prints the same numbers each run|moirels_same_each_run"
  "docs/reference/moirels.md|every printed frequency is {10}..{20000} and every amplitude {0}..{127}|moirels_ranges"
  "docs/reference/moirels.md|A word there (\`moirels x\`) refuses to make the object, in Pd as in the runner|word_refused moirels"
  "docs/reference/moirels.md|| \`bang\` | computes and prints one generation ||moirels_step_rule bang"
  "docs/reference/moirels.md|| \`int\` N | random seed: every cell an amplitude below N and a frequency below N units of \`freq\` (N within {1}..{100}) ||moirels_int_seeds"
  "docs/reference/moirels.md|| \`rand\` FMAX AMAX | every cell: frequency below FMAX units of \`freq\` ({1}..{100}), amplitude below AMAX ({1}..{128}) ||moirels_rand_seeds"
  "docs/reference/moirels.md|| \`nrand\` COUNT FMAX AMAX | COUNT random cells (at most {25}) seeded as \`rand\` does ||moirels_nrand_seeds"
  "docs/reference/moirels.md|| \`nnew\` GATE FMUL AMP | when GATE > {0}, one random cell gets FMUL units of \`freq\` and amplitude AMP ||moirels_nnew_seeds"
  "docs/reference/moirels.md|| \`set\` INDEX VALUE | cell INDEX ({0}..{24}) gets frequency VALUE and amplitude {100} ||moirels_set_cell"
  "docs/reference/moirels.md|| \`freq\` N | the unit of random seeding in Hz (default {50}) ||moirels_freq_unit"
  "docs/reference/moirels.md|| \`frate\` N | divides each frequency move (default {1}: the whole way) ||moirels_step_rule frate 3"
  "docs/reference/moirels.md|| \`limit\` N | multipliers and divisors 1 .. N-1 are searched (default {7}) ||moirels_step_rule limit 4"
  "docs/reference/moirels.md|| \`damp\` F | divides the sum of the two neighbour amplitudes (default {2}) ||moirels_step_rule damp 3."
  "docs/reference/moirels.md|| \`diffuse\` F | divides each amplitude move (default {3}) ||moirels_step_rule diffuse 1.5"
  # duvane~
  "docs/reference/duvane.md|| {0} low-pass | {0.002346553600017526}, {0.01261049820566117}, {0.026285959357116584}, {0.04084679171081388} ||duvane_impulse"
  "docs/reference/duvane.md|| {1} high-pass | {0.44409463105312946}, {0.19701798838038168}, {0.05907821685966992}, {-0.018924206854365654} ||duvane_impulse"
  "docs/reference/duvane.md|| {2} band-pass | {0.0645762991997495}, {0.09356605773979959}, {0.10265098685013495}, {0.10044150170491009} ||duvane_impulse"
  "docs/reference/duvane.md|| {3} notch | {0.44644118465314697}, {0.20962848658604286}, {0.0853641762167865}, {0.021922584856448227} ||duvane_impulse"
  "docs/reference/duvane.md|useful q runs from about {0.29} (damping {0.7}) to {1} (damping {-0.01}, self-oscillation held near an amplitude of {4.6})|duvane_self_oscillation"
  "docs/reference/duvane.md|A mode outside {0}..{3}: silence, and the filter state is kept for when a valid mode returns|duvane_bad_mode"
  "docs/reference/duvane.md|\`int\` N | any | response: {0} low-pass, {1} high-pass, {2} band-pass, {3} notch|duvane_int_any_inlet"
  "docs/reference/duvane.md|\`clear\` | {0} | the filter restarts from rest at the next vector|duvane_clear"
  "docs/reference/duvane.md|cutoff, resonance: read at the first of every {16} samples, counted from the start of each vector|duvane_signal_period"
  "help/duvane~-help.pd|A signal is read every {16} samples and replaces the number|duvane_signal_period"
  "docs/reference/duvane.md|a plain number at the left inlet is ignored, as here|pd_duvane_plain_number"
  "help/duvane~-help.pd|the message \"int N\" that picks the response (a plain number there is ignored)|pd_duvane_plain_number"
  "help/duvane~-help.pd|<= a radio through [int \$1( , the response|pd_duvane_plain_number"
  "docs/reference/duvane.md|A number at the cutoff or q inlet takes effect with the next block.|pd_duvane_next_block"
  "help/duvane~-help.pd|A number at the cutoff or q inlet takes effect with the next block.|pd_duvane_next_block"
  "host/pd/library/README.txt.in|A number sent to duvane~'s cutoff or q inlet takes effect with the next block while DSP is on|pd_duvane_next_block"
  # selkin~
  "docs/reference/selkin.md|{-1} until \`bang\`, then {0}, {1}, ..., {299} from the next frame start at sample {200}, {-0.1} at sample {500}, and {-1} again|selkin_example"
  "help/selkin~-help.pd|- {-1} from the next block on , without the end marker|selkin_stop"
  "help/selkin~-help.pd|{40}: forty (long enough to hear)|selkin_graph_holds"
  "docs/reference/selkin.md|Pd's signals are {32}-bit: the counter is exact up to {16777216} ({2}^{24}), then rounded to the nearest {32}-bit float.|pd_selkin_exact_to 2 3 4 1"
  "help/selkin~-help.pd|Pd's signals are {32}-bit: the counter is exact up to {2}^{24} ({16777216}) , then rounded to a {32}-bit float.|pd_selkin_exact_to 4 2 3 1"
  "host/pd/library/README.txt.in|counter is exact up to {2}^{24} ({16777216})|pd_selkin_exact_to 3 1 2 -"
)

# ---- reading the pages ----
# Prints the values PAGE states in SENTENCE, one a line; fails when the page
# does not hold the sentence.
stated() {
  perl -CSDA -e '
    my ($file, $sentence) = @ARGV;
    open(my $in, "<:encoding(UTF-8)", $file) or die "cannot read $file\n";
    local $/;
    my $text = <$in>;
    $text =~ s/\\([,;\$])/$1/g if $file =~ /\.pd$/;
    $text =~ s/\x{2212}/-/g;
    $text =~ s/\s+/ /g;
    my $number = q{(-?[0-9]+(?:\.[0-9]+)?)};
    my $re = join($number, map { my $l = quotemeta($_); $l =~ s/(\\ )+/\\s*/g; $l }
                          split(/\{[^}]*\}/, $sentence, -1));
    my @values = $text =~ /$re/ or exit 1;
    print "$_\n" for @values;
  ' "$root/$1" "$2"
}

# ---- rendering ----
case_dir=""
# mx SCRIPT [OPTIONS...]: runs the script in the runner, in the case's
# folder; printed output in out.log.
mx() {
  local text=$1
  shift
  printf '%s\n' "$text" >"$case_dir/s.mxs"
  (cd "$case_dir" && "$mxhost" "$@" -o . s.mxs >out.log 2>err.log) && return 0
  echo "the runner failed: $(cat "$case_dir/err.log")"
  return 1
}
# The samples of a text recording from line FROM (1-based) on, COUNT of them.
samples() { tail -n +"$2" "$case_dir/$1" | head -n "${3:-1000000000}"; }
# The smallest period of the samples of FILE after SKIP of them (0: none).
period() {
  tail -n +"$(($2 + 1))" "$case_dir/$1" | awk '
    { v[NR] = $1 }
    END {
      for (p = 1; p <= NR / 2; p++) {
        ok = 1
        for (i = 1; i + p <= NR; i++) if (v[i] != v[i + p]) { ok = 0; break }
        if (ok) { print p; exit }
      }
      print 0
    }'
}
# tivok~ with channel 1 only at full volume: TONE FREQUENCY RATE SAMPLES FILE.
tivok_render() {
  local rate=$3
  [[ $rate == *.* ]] || rate=$rate.
  mx "new t tivok~
send t 2 15
send t 1 $2
send t 0 $1
send t 6 $rate
record t 0 $5
run $4"
}
near() { awk -v a="$1" -v b="$2" -v tol="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= tol) }'; }

pd_run() { # PATCH-TEXT: runs it in Pd in batch mode; the console in pd.log
  printf '%s\n' "$1" >"$case_dir/p.pd"
  (cd "$case_dir" && timeout 120 "$pd" -noprefs -nogui -stderr -noaudio -batch \
     -path "$pd_modules" -open p.pd >pd.log 2>&1)
}
have_pd() { [ "$pd" != - ] && [ -x "$pd" ]; }

# ---- the checks ----
# Each prints what it found when that differs from the page, and fails.

tivok_first_samples() { # a b c d tone frequency
  mx "new t tivok~
send t 2 15
send t 1 $6
send t 0 $5
record t 0 o.txt
run 1v" || return 1
  local got
  got=$(samples o.txt 1 8 | paste -sd' ')
  [ "$got" = "$1 $2 $3 $4 $1 $2 $3 $4" ] || { echo "the first samples are $got"; return 1; }
}

tivok_levels() { # low high num den: both channels at full volume, every tone
  local script="new t tivok~
record t 0 o.txt
send t 2 15
send t 5 15
send t 1 0
send t 4 0" tone
  for tone in $(seq 0 15); do script+="
send t 0 $tone
send t 3 $tone
run 1024"; done
  mx "$script" || return 1
  awk -v low="$1" -v high="$2" -v step="$(awk -v n="$3" -v d="$4" 'BEGIN { print n / d }')" '
    { if ($1 < low || $1 > high || $1 / step != int($1 / step)) { print "sample " NR " is " $1; bad = 1 }
      if ($1 == high) top = 1 }
    END { if (!top) print "never reaches " high; exit bad || !top }' "$case_dir/o.txt"
}

tivok_new_is_silent() { # volume: no volume is written here
  [ "$1" = 0 ] || return 1
  mx "new t tivok~
send t 0 4
send t 1 3
record t 0 o.txt
run 4096" || return 1
  local loud
  loud=$(grep -cv '^0$' "$case_dir/o.txt")
  [ "$loud" = 0 ] || { echo "$loud samples are not 0"; return 1; }
}

tivok_register_wrap() { # tone-written tone-meant tone-written tone-meant volume-written volume-meant [32 5 5]
  local pairs=("0 $1 $2" "0 $3 $4" "2 $5 $6") inlet written meant
  [ $# -ge 9 ] && pairs+=("0 $((2 ** $7 + $8)) $9")
  for pair in "${pairs[@]}"; do
    read -r inlet written meant <<<"$pair"
    local base="new t tivok~
send t 0 3
send t 1 2
send t 2 15
record t 0 o.txt"
    mx "$base
send t $inlet $written
run 2048" || return 1
    mv "$case_dir/o.txt" "$case_dir/written.txt"
    mx "$base
send t $inlet $meant
run 2048" || return 1
    cmp -s "$case_dir/o.txt" "$case_dir/written.txt" ||
      { echo "writing $written at inlet $inlet does not sound as $meant"; return 1; }
  done
}

tivok_constant() { # tones...
  local tone
  for tone in "$@"; do
    tivok_render "$tone" 3 1. 4096 o.txt || return 1
    [ "$(samples o.txt 65 | sort -u | wc -l)" = 1 ] ||
      { echo "tone $tone is not one level after its first vector"; return 1; }
  done
}

tivok_period() { # tones... period: at frequency 0 and rate 1, steps are samples
  local steps=${*: -1} tone got
  for tone in "${@:1:$#-1}"; do
    tivok_render "$tone" 0 1. 6000 o.txt || return 1
    got=$(period o.txt 1000)
    [ "$got" = "$steps" ] || { echo "tone $tone repeats every $got steps"; return 1; }
  done
}

tivok_pulse() { # tones... up down period
  local n=$# up down
  up=${*:n-2:1} down=${*:n-1:1}
  tivok_period "${@:1:n-3}" "${*:n:1}" || return 1
  local tone got
  for tone in "${@:1:n-3}"; do
    tivok_render "$tone" 0 1. 3000 o.txt || return 1
    # the lengths of the runs of equal samples, up and down, after settling
    got=$(samples o.txt 1001 | awk '
      NR > 1 && $1 != last { runs[++n] = count (last > 0 ? "u" : "d"); count = 0 }
      { last = $1; count++ }
      END { for (i = 2; i <= n; i++) if (!seen[runs[i]]++) printf "%s ", runs[i] }')
    case " $got" in
      *" ${up}u "*) ;;
      *) echo "tone $tone: runs $got"; return 1 ;;
    esac
    case " $got" in
      *" ${down}d "*) ;;
      *) echo "tone $tone: runs $got"; return 1 ;;
    esac
    [ "$(wc -w <<<"$got")" = 2 ] || { echo "tone $tone: runs $got"; return 1; }
  done
}

tivok_tone_at_rate() { # rate tone frequency period hz samplerate
  tivok_render "$2" "$3" "$1" 8192 o.txt || return 1
  local got
  got=$(period o.txt 1024)
  [ "$got" = "$4" ] || { echo "repeats every $got samples"; return 1; }
  near "$(awk -v r="$6" -v p="$got" 'BEGIN { print r / p }')" "$5" 0.5 ||
    { echo "$6 / $got is not $5"; return 1; }
}

tivok_rate_period() { # tone frequency period rate
  tivok_render "$1" "$2" "$4" 8192 o.txt || return 1
  local got
  got=$(period o.txt 1024)
  [ "$got" = "$3" ] || { echo "at rate $4 it repeats every $got samples"; return 1; }
}

tivok_rate_period_same() { # tone frequency rate period
  tivok_rate_period "$1" "$2" "$4" "$3"
}

# The strongest harmonic of a periodic recording: its frequency in Hz.
strongest_partial() { # file skip period
  samples "$1" "$(($2 + 1))" "$(($3 * 64))" | awk -v p="$3" '
    { v[NR - 1] = $1; sum += $1 }
    END {
      n = NR; mean = sum / n; pi = atan2(0, -1)
      for (k = 1; k <= p / 2; k++) {
        re = 0; im = 0
        for (i = 0; i < n; i++) {
          re += (v[i] - mean) * cos(2 * pi * k * i / p)
          im -= (v[i] - mean) * sin(2 * pi * k * i / p)
        }
        m = re * re + im * im
        if (m > best) { best = m; at = k }
      }
      printf "%.0f\n", at * 44100 / p
    }'
}

tivok_rate_partial() { # tone frequency rate period hz khz
  tivok_render "$1" "$2" "$3" 8192 o.txt || return 1
  local got
  got=$(period o.txt 1024)
  [ "$got" = "$4" ] || { echo "at rate $3 it repeats every $got samples"; return 1; }
  near "$(awk -v p="$got" 'BEGIN { print 44100 / p }')" "$5" 0.5 || { echo "44100 / $got is not $5 Hz"; return 1; }
  local partial
  partial=$(strongest_partial o.txt 1024 "$got")
  near "$partial" "$(awk -v k="$6" 'BEGIN { print k * 1000 }')" 100 ||
    { echo "the strongest partial is at $partial Hz"; return 1; }
}

# The help patch's rate comment is about its starting tone: 4 at frequency 12.
tivok_rate_partial_help() { # rate period hz khz
  tivok_rate_partial 4 12 "$@"
}

tivok_formula() { # tone rate-from two one: the period is 2 (F + 1) samples / rate
  local f rate want got
  for f in 1 5 12 31; do # (at F 0 and rate 2 the square wave is sampled at its own rate)
    for rate in 1 2; do
      tivok_render "$1" "$f" "$rate." 8192 o.txt || return 1
      got=$(period o.txt 1024)
      want=$(awk -v f="$f" -v r="$rate" -v two="$3" -v one="$4" 'BEGIN { print two * (f + one) / r }')
      [ "$got" = "$want" ] || { echo "F $f rate $rate: every $got samples, not $want"; return 1; }
    done
  done
}

tivok_divider() { # one three one first-tone last-tone: tones 12..15 count three times as long
  local f tone base slow
  for f in 0 7; do
    tivok_render 4 "$f" 1. 8192 o.txt || return 1
    base=$(period o.txt 1024)
    [ "$base" = $((2 * (f + $1))) ] || { echo "tone 4 at F $f: every $base samples"; return 1; }
    # each of tones 12..15 against the tone it slows down
    for tone in $(seq "$4" "$5"); do
      local like=4
      [ "$tone" = 14 ] && like=6
      [ "$tone" = 15 ] && like=7
      tivok_render "$like" "$f" 1. 8192 o.txt || return 1
      base=$(period o.txt 1024)
      tivok_render "$tone" "$f" 1. 8192 o.txt || return 1
      slow=$(period o.txt 1024)
      [ "$slow" = $(($2 * base)) ] || { echo "tone $tone at F $f: every $slow samples, tone $like $base"; return 1; }
    done
  done
}

tivok_help_tones() { # square(2) third(2) pulse(2) steps third(1) buzzes(6) noise constant(2)
  local a=("$@")
  same_output() { # tone tone
    tivok_render "$1" 3 1. 4096 a.txt || return 1
    tivok_render "$2" 3 1. 4096 o.txt || return 1
    cmp -s "$case_dir/a.txt" "$case_dir/o.txt" || { echo "tones $1 and $2 differ"; return 1; }
  }
  same_output "${a[0]}" "${a[1]}" && same_output "${a[2]}" "${a[3]}" && same_output "${a[4]}" "${a[5]}" || return 1
  tivok_period "${a[0]}" 2 && tivok_period "${a[2]}" 6 && tivok_period "${a[4]}" "${a[6]}" &&
    tivok_period "${a[7]}" $((3 * a[6])) || return 1
  local tone
  for tone in "${a[@]:8:6}"; do # a buzz: a repeating pattern of more than two runs
    tivok_render "$tone" 0 1. 6000 o.txt || return 1
    local p
    p=$(period o.txt 1000)
    [ "$p" -gt 2 ] && [ "$p" -lt 511 ] || { echo "tone $tone repeats every $p steps"; return 1; }
  done
  tivok_period "${a[14]}" 511 || return 1 # noise: the longest pattern
  tivok_constant "${a[15]}" "${a[16]}"
}

tivok_octave() { # one two: rate 2 halves the period of every tone
  local tone p1 p2
  for tone in 1 4 6 12; do
    tivok_render "$tone" 5 "$1." 8192 o.txt || return 1
    p1=$(period o.txt 1024)
    tivok_render "$tone" 5 "$2." 8192 o.txt || return 1
    p2=$(period o.txt 1024)
    [ $((2 * p2)) = "$p1" ] || { echo "tone $tone: every $p1 samples at rate $1, $p2 at $2"; return 1; }
  done
}

tivok_writes_next_vector() {
  # At tone control 0 the level is the volume as soon as it is written
  # (volume N sounds N / 32): silent for the first vector, then the last
  # of three writes from the first sample of the next one on.
  mx "new t tivok~
record t 0 o.txt
run 1v
send t 2 7
send t 2 3
send t 2 9
run 1v" || return 1
  local first second
  first=$(samples o.txt 1 64 | sort -u | paste -sd' ')
  second=$(samples o.txt 65 | sort -u | paste -sd' ')
  [ "$first" = 0 ] || { echo "the first vector holds $first"; return 1; }
  [ "$second" = 0.28125 ] || { echo "the next vector holds $second, not volume 9's 0.28125"; return 1; }
}

word_refused() { # class
  mx "new a $1 x" && { echo "the runner made [$1 x]"; return 1; }
  grep -q "creation argument 1 must be a number" "$case_dir/out.log" ||
    { echo "the runner said: $(cat "$case_dir/out.log" "$case_dir/err.log")"; return 1; }
  have_pd || { echo "skip: no Pd"; return 0; }
  pd_run "#N canvas 0 50 400 200 12;
#X obj 20 20 $1 x;
#X obj 20 60 loadbang;
#X msg 20 90 \; pd quit;
#X connect 1 0 2 0;"
  grep -q "couldn't create" "$case_dir/pd.log" || { echo "Pd made [$1 x]: $(cat "$case_dir/pd.log")"; return 1; }
}

# The kind, row and column of each printed list, one a line, and a
# generation's closing 0 as "0".
moirels_shape() { sed -n 's/^g 0: //p' "$case_dir/out.log" | awk '{ print ($1 == 0 ? "0" : $1 " " $2 " " $3) }'; }
# The shape a generation has: each cell's frequency then its amplitude, then 0.
moirels_expected() { # first-cell last-cell per-row frequency-tag amplitude-tag closing
  local cell
  for cell in $(seq "$1" "$2"); do
    echo "$4 $((cell / $3)) $((cell % $3))"
    echo "$5 $((cell / $3)) $((cell % $3))"
  done
  echo "$6"
}
moirels_generations() { # count
  local script="new g moirels
print g 0
send g 0 40" i
  for i in $(seq "$1"); do script+="
send g 0 bang"; done
  mx "$script"
}
moirels_check_shape() { # first last per-row ftag atag closing
  moirels_generations 3 || return 1
  local want
  want=$(for _ in 1 2 3; do moirels_expected "$@"; done)
  [ "$(moirels_shape)" = "$want" ] || { echo "printed order: $(moirels_shape | head -6 | paste -sd'|')..."; return 1; }
}
moirels_order() { # first last per-row ftag atag closing
  moirels_check_shape "$1" "$2" "$3" "$4" "$5" "$6"
}
moirels_order_help() { # first last per-row row-first row-last ftag atag closing
  [ "$4" = 0 ] && [ "$5" = $(($3 - 1)) ] || { echo "rows and columns $4..$5 with $3 a row"; return 1; }
  moirels_check_shape "$1" "$2" "$3" "$6" "$7" "$8"
}
moirels_closing() { # closing
  moirels_generations 2 || return 1
  [ "$(moirels_shape | sed -n '51p;102p' | paste -sd' ')" = "$1 $1" ] ||
    { echo "the 51st and 102nd outputs: $(moirels_shape | sed -n '51p;102p' | paste -sd' ')"; return 1; }
}
moirels_order_short() { # ftag atag closing
  moirels_check_shape 0 24 5 "$1" "$2" "$3"
}

moirels_example() { # tag row column lists closing: the page's own script
  mx "$(sed -n '/^    new grid moirels$/,/^    send grid 0 bang$/p' "$root/docs/reference/moirels.md" | sed 's/^    //')" ||
    return 1
  local printed
  printed=$(sed -n 's/^grid 0: //p' "$case_dir/out.log")
  [ "$(head -1 <<<"$printed" | cut -d' ' -f1-3)" = "$1 $2 $3" ] || { echo "first: $(head -1 <<<"$printed")"; return 1; }
  [ "$(wc -l <<<"$printed")" = $(($4 + 1)) ] || { echo "$(wc -l <<<"$printed") outputs"; return 1; }
  [ "$(tail -1 <<<"$printed")" = "$5" ] || { echo "last: $(tail -1 <<<"$printed")"; return 1; }
}

moirels_start() { # first second last amplitude: with no move, a generation prints the start
  mx "new g moirels
print g 0
send g 0 frate 0
send g 0 diffuse 0.
send g 0 bang" || return 1
  local step=$(($2 - $1)) want got
  want=$(for cell in $(seq 0 24); do
    echo "1 $((cell / 5)) $((cell % 5)) $(($1 + cell * step))"
    echo "2 $((cell / 5)) $((cell % 5)) $4"
  done; echo 0)
  [ "$(($1 + 24 * step))" = "$3" ] || { echo "the 25th frequency would be $(($1 + 24 * step))"; return 1; }
  got=$(sed -n 's/^g 0: //p' "$case_dir/out.log")
  [ "$got" = "$want" ] || { echo "printed $(head -4 <<<"$got" | paste -sd'|')..."; return 1; }
}

moirels_same_each_run() {
  local script="new g moirels
print g 0
send g 0 rand 50 128
send g 0 nrand 7 30 100
send g 0 nnew 1 7 100
send g 0 bang
send g 0 bang"
  mx "$script" || return 1
  mv "$case_dir/out.log" "$case_dir/first.log"
  mx "$script" || return 1
  cmp -s "$case_dir/first.log" "$case_dir/out.log" || { echo "two runs printed different numbers"; return 1; }
}

moirels_ranges() { # fmin fmax amin amax
  local script="new g moirels
print g 0" i
  for i in 1 2 3 4; do script+="
send g 0 rand 100 128
send g 0 limit 1000
send g 0 frate -3
send g 0 damp 0.001
send g 0 diffuse -1.
send g 0 set 3 9223372036854775807
send g 0 set 4 -9223372036854775807
send g 0 bang
send g 0 limit 2
send g 0 damp 1e300
send g 0 bang
send g 0 damp -0.5
send g 0 bang"; done
  mx "$script" || return 1
  sed -n 's/^g 0: //p' "$case_dir/out.log" | awk -v f0="$1" -v f1="$2" -v a0="$3" -v a1="$4" '
    $1 == 1 && ($4 < f0 || $4 > f1) { print "frequency " $4; bad = 1 }
    $1 == 2 && ($4 < a0 || $4 > a1) { print "amplitude " $4; bad = 1 }
    END { exit bad }'
}

# duvane~'s worked example: an impulse (a WAV the runner writes first, with
# one-sample vectors) into duvane~ 1000 0.5 on the 64-bit chain at 64-sample
# vectors.
duvane_impulse() { # mode four samples
  mx "new s sig~ 1
record s 0 impulse.wav
run 1
send s 0 0.
run 63" --vectorsize 1 || return 1
  mx "new i wav~ impulse.wav
new f duvane~ 1000 0.5
connect i 0 f 0
send f 0 $1
record f 0 o.txt
run 64" || return 1
  local got want
  got=$(samples o.txt 1 4 | paste -sd' ')
  want=$(awk -v a="$2" -v b="$3" -v c="$4" -v d="$5" 'BEGIN { printf "%.17g %.17g %.17g %.17g", a, b, c, d }')
  [ "$got" = "$want" ] || { echo "mode $1 gives $got"; return 1; }
}

duvane_self_oscillation() { # q-low damping-low q-high damping-high amplitude
  mx "new s sig~ 0.01
new f duvane~ 1000 $3.
connect s 0 f 0
record f 0 o.txt
run 2s" || return 1
  local peak
  peak=$(samples o.txt 44101 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { printf "%.1f", m }')
  [ "$peak" = "$5" ] || { echo "peak amplitude $peak"; return 1; }
  awk -v q="$1" -v d="$2" -v q1="$3" -v d1="$4" 'function off(a, b) { return a > b ? a - b : b - a }
             BEGIN { exit !(off(0.99 - q, d) < 1e-9 && off(0.99 - q1, d1) < 1e-9) }' ||
    { echo "damping is 0.99 - q"; return 1; }
}

duvane_bad_mode() { # low high: a mode outside them is silent; a valid one sounds again
  mx "new n noise~ 7
new f duvane~ 1000 0.7
connect n 0 f 0
send f 0 $1
run 10v
send f 0 $(($2 + 1))
record f 0 o.txt
run 10v
send f 0 $1
run 10v" || return 1
  [ "$(samples o.txt 1 640 | grep -cv '^0$')" = 0 ] || { echo "mode $(($2 + 1)) is not silent"; return 1; }
  [ "$(samples o.txt 641 | grep -cv '^0$')" -gt 600 ] || { echo "mode $1 does not sound again"; return 1; }
}

duvane_int_any_inlet() { # low high band notch: an int at any inlet is the response
  local mode inlet
  for mode in "$1" "$2" "$3" "$4"; do
    for inlet in 0 1 2; do
      mx "new n noise~ 3
new f duvane~ 1000 0.7
connect n 0 f 0
send f $inlet $mode
record f 0 o.txt
run 8v" || return 1
      mv "$case_dir/o.txt" "$case_dir/at$inlet.txt"
    done
    cmp -s "$case_dir/at0.txt" "$case_dir/at1.txt" && cmp -s "$case_dir/at0.txt" "$case_dir/at2.txt" ||
      { echo "int $mode differs between inlets"; return 1; }
  done
}

duvane_clear() { # inlet: after the filter is cleared with no input, the next vector is silent
  mx "new s sig~ 1
new f duvane~ 1000 0.7
connect s 0 f 0
run 10v
send s 0 0.
send f $1 clear
record f 0 o.txt
run 4v" || return 1
  # at rest: what is left is the filter's own offset of 1e-10 against denormals
  samples o.txt 1 256 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > 1e-6) { print "sample " NR - 1 ": " $1; exit 1 } }' ||
    return 1
}

duvane_signal_period() { # period: a cutoff or resonance signal is read once every period samples
  # ramp~ PERIOD is 0 at every read, so it must sound as a cutoff (or q) of
  # 0 does; ramp~ PERIOD + 1 and ramp~ 2 PERIOD are not (the second reads
  # PERIOD every other time), so they must not.
  local param run
  for param in 1 2; do
    for run in "sig~ 0" "ramp~ $1" "ramp~ $(($1 + 1))" "ramp~ $((2 * $1))"; do
      mx "new n noise~ 5
new p $run
new f duvane~ 1000 0.7
connect n 0 f 0
connect p 0 f $param
record f 0 o.txt
run 8v" || return 1
      mv "$case_dir/o.txt" "$case_dir/${run%% *}${run#* }.txt"
    done
    cmp -s "$case_dir/sig~0.txt" "$case_dir/ramp~$1.txt" ||
      { echo "inlet $param: a signal that is 0 every $1 samples is not read as 0"; return 1; }
    cmp -s "$case_dir/sig~0.txt" "$case_dir/ramp~$(($1 + 1)).txt" &&
      { echo "inlet $param: the signal between the reads is never read"; return 1; }
    cmp -s "$case_dir/sig~0.txt" "$case_dir/ramp~$((2 * $1)).txt" &&
      { echo "inlet $param: the signal is not read every $1 samples"; return 1; }
  done
  return 0
}

# In Pd: a plain number at duvane~'s left inlet changes nothing; [int $1(
# driven by a radio picks the response. DC into duvane~: low-pass passes it,
# mode 4 silences it.
pd_duvane_plain_number() {
  have_pd || { echo "skip: no Pd"; return 0; }
  pd_run '#N canvas 0 50 600 400 12;
#X obj 20 20 loadbang;
#X obj 20 50 t b b b;
#X msg 200 80 \; pd dsp 1;
#X obj 300 110 sig~ 1;
#X obj 300 250 duvane~ 1000 0.7;
#X obj 300 290 snapshot~;
#X obj 300 320 print out;
#X msg 140 110 int 4;
#X obj 20 110 delay 50;
#X obj 20 140 t b b;
#X msg 120 170 0;
#X obj 20 200 delay 50;
#X obj 20 230 t b b;
#X obj 120 230 hradio 19 1 0 5 empty empty empty 0 -8 0 10 #fcfcfc #000000 #000000 0;
#X msg 120 260 int \$1;
#X obj 20 290 delay 50;
#X obj 20 320 t b b;
#X msg 20 350 \; pd quit;
#X connect 0 0 1 0;
#X connect 1 2 2 0;
#X connect 1 1 7 0;
#X connect 7 0 4 0;
#X connect 3 0 4 0;
#X connect 4 0 5 0;
#X connect 5 0 6 0;
#X connect 1 0 8 0;
#X connect 8 0 9 0;
#X connect 9 1 5 0;
#X connect 9 0 10 0;
#X connect 10 0 4 0;
#X connect 9 0 11 0;
#X connect 11 0 12 0;
#X connect 12 1 5 0;
#X connect 12 0 13 0;
#X connect 13 0 14 0;
#X connect 14 0 4 0;
#X connect 12 0 15 0;
#X connect 15 0 16 0;
#X connect 16 1 5 0;
#X connect 16 0 17 0;' || { echo "Pd failed: $(cat "$case_dir/pd.log")"; return 1; }
  local got
  got=$(sed -n 's/^out: //p' "$case_dir/pd.log" | awk '{ printf "%s ", ($1 > 0.9 && $1 < 1.1) ? "sound" : ($1 == 0 ? "silent" : $1) }')
  [ "$got" = "silent silent sound " ] ||
    { echo "int 4, then a plain 0, then the radio's 0 through [int \$1(: $got"; return 1; }
}

selkin_example() { # idle zero one last start marker end idle: the example as the package ships it
  cp "$root/examples/selkin.mxs" "$case_dir/s.mxs"
  (cd "$case_dir" && "$mxhost" -o . s.mxs >out.log 2>err.log) || { cat "$case_dir/err.log"; return 1; }
  local f=$case_dir/selkin.txt
  awk -v idle="$1" -v c0="$2" -v c1="$3" -v last="$4" -v start="$5" -v mark="$6" -v end="$7" '
    NR <= start && $1 != idle { print "sample " NR - 1 " is " $1; bad = 1 }
    NR > start && NR <= end && $1 != NR - 1 - start { print "sample " NR - 1 " is " $1; bad = 1 }
    NR == end + 1 && $1 != mark { print "sample " end " is " $1; bad = 1 }
    NR == end + 2 && $1 != idle { print "sample " end + 1 " is " $1; bad = 1 }
    END { if (c1 - c0 != 1 || last != end - start - 1) { print "the count"; bad = 1 } exit bad }' "$f"
}

selkin_stop() { # idle: "stop" in the middle of a repeat
  mx "new r ramp~ 100
new s selkin~ 5
connect r 0 s 0
record s 0 o.txt
send s 0 bang
run 5v
send s 0 stop
run 3v" || return 1
  [ "$(samples o.txt 321 | sort -u)" = "$1" ] || { echo "after stop: $(samples o.txt 321 | sort -u | paste -sd' ')"; return 1; }
}

selkin_graph_holds() { # frames: the help patch's graph (4096 samples) shows all of it
  local top
  top=$(sed -n 's/^#X coords 0 \([0-9.]*\) 4096 .*/\1/p' "$root/help/selkin~-help.pd")
  [ -n "$top" ] || { echo "no 4096-sample graph in the help patch"; return 1; }
  mx "new r ramp~ 512
new s selkin~ 3
connect r 0 s 0
record s 0 o.txt
send s 0 $1
run 4096" || return 1
  local peak
  peak=$(awk '$1 > m { m = $1 } END { print m + 0 }' "$case_dir/o.txt")
  awk -v p="$peak" -v t="$top" 'BEGIN { exit !(p <= t) }' ||
    { echo "the counter reaches $peak, above the graph's top $top"; return 1; }
}

# ---- moirels: what each message does ----
# The generations a moirels prints for SCRIPT (its lines after "new g
# moirels"), one a line: the 25 frequencies, then the 25 amplitudes, by cell.
moirels_print() { # script
  mx "new g moirels
print g 0
$1" || return 1
  sed -n 's/^g 0: //p' "$case_dir/out.log" | awk '
    $1 == 1 { f[$2 * 5 + $3] = $4 }
    $1 == 2 { a[$2 * 5 + $3] = $4 }
    $1 == 0 && NF == 1 { line = ""; for (i = 0; i < 25; i++) line = line f[i] " "
                         for (i = 0; i < 25; i++) line = line a[i] (i < 24 ? " " : ""); print line }'
}
# Seeded cells as printed with no move (frate 0, diffuse 0.): frequency 0 is
# printed as the step's floor, 10.
moirels_no_move="send g 0 frate 0
send g 0 diffuse 0."

# Every generation of FILE: frequencies whole multiples of UNIT below
# FBOUND units (0 printed as 10), amplitudes below ABOUND.
moirels_within() { # file unit fbound abound
  awk -v u="$2" -v fb="$3" -v ab="$4" '
    { for (i = 1; i <= 25; i++) { f = $i == 10 ? 0 : $i
        if (f % u != 0 || f >= fb * u || f < 0) { print "frequency " $i " with unit " u " below " fb " units"; exit 1 } }
      for (i = 26; i <= 50; i++) if ($i >= ab || $i < 0) { print "amplitude " $i " not below " ab; exit 1 } }' "$1"
}

moirels_int_seeds() { # low high: int N seeds every cell below N, N clamped to low..high
  local n bound script="send g 0 freq 200
$moirels_no_move"
  for n in 7 100 1000 0 -5; do script+="
send g 0 $n
send g 0 bang"; done
  moirels_print "$script" >"$case_dir/g.txt" || return 1
  [ "$(wc -l <"$case_dir/g.txt")" = 5 ] || { echo "$(wc -l <"$case_dir/g.txt") generations"; return 1; }
  local line=0
  for n in 7 100 1000 0 -5; do
    line=$((line + 1))
    bound=$n
    [ "$bound" -lt "$1" ] && bound=$1
    [ "$bound" -gt "$2" ] && bound=$2
    sed -n "${line}p" "$case_dir/g.txt" >"$case_dir/one.txt"
    moirels_within "$case_dir/one.txt" 200 "$bound" "$bound" || { echo "after int $n"; return 1; }
    # every cell drawn: up to the bound's top, not only its bottom
    [ "$bound" -lt 50 ] || awk '{ for (i = 26; i <= 50; i++) if ($i > m) m = $i } END { exit !(m >= 50) }' "$case_dir/one.txt" ||
      { echo "after int $n no amplitude reaches 50"; return 1; }
  done
}

moirels_rand_seeds() { # flow fhigh alow ahigh: rand FMAX AMAX, each clamped
  local script="send g 0 freq 200
$moirels_no_move
send g 0 rand 20 7
send g 0 bang
send g 0 rand 1000 1000
send g 0 bang
send g 0 rand 0 -3
send g 0 bang"
  moirels_print "$script" >"$case_dir/g.txt" || return 1
  sed -n 1p "$case_dir/g.txt" >"$case_dir/1.txt"
  sed -n 2p "$case_dir/g.txt" >"$case_dir/2.txt"
  sed -n 3p "$case_dir/g.txt" >"$case_dir/3.txt"
  moirels_within "$case_dir/1.txt" 200 20 7 || { echo "after rand 20 7"; return 1; }
  moirels_within "$case_dir/2.txt" 200 "$2" "$4" || { echo "after rand 1000 1000"; return 1; }
  awk '{ for (i = 26; i <= 50; i++) if ($i > m) m = $i
         for (i = 1; i <= 25; i++) if ($i > f) f = $i } END { exit !(m >= 100 && f >= 10000) }' "$case_dir/2.txt" ||
    { echo "rand 1000 1000 does not reach amplitude 100 and frequency 50 units"; return 1; }
  moirels_within "$case_dir/3.txt" 200 "$1" "$3" || { echo "after rand 0 -3"; return 1; }
}

moirels_nrand_seeds() { # most: COUNT cells change, at most MOST
  moirels_print "send g 0 freq 7
$moirels_no_move
send g 0 nrand 3 100 50
send g 0 bang" >"$case_dir/g.txt" || return 1
  # from the start (frequencies 50, 100, ..., amplitudes 100): at most 3
  # frequencies and 3 amplitudes changed, each seeded as rand seeds
  awk '{ for (i = 1; i <= 25; i++) if ($i != 50 * i) { nf++; f = $i == 10 ? 0 : $i; if (f % 7 || f >= 700) bad = 1 }
         for (i = 26; i <= 50; i++) if ($i != 100) { na++; if ($i >= 50) bad = 1 } }
       END { if (nf < 1 || nf > 3 || na < 1 || na > 3 || bad) { print nf " frequencies and " na " amplitudes changed"; exit 1 } }' \
    "$case_dir/g.txt" || return 1
  # a count past MOST draws as MOST does: an int seed after it gives the same cells
  local count
  for count in "$1" 1000 $(($1 - 1)); do
    moirels_print "$moirels_no_move
send g 0 nrand $count 5 5
send g 0 100
send g 0 bang" >"$case_dir/after$count.txt" || return 1
  done
  cmp -s "$case_dir/after$1.txt" "$case_dir/after1000.txt" || { echo "nrand 1000 is not nrand $1"; return 1; }
  cmp -s "$case_dir/after$1.txt" "$case_dir/after$(($1 - 1)).txt" && { echo "nrand $(($1 - 1)) draws as nrand $1"; return 1; }
  return 0
}

moirels_nnew_seeds() { # gate: above it one cell is set, else nothing changes
  moirels_print "send g 0 freq 60
$moirels_no_move
send g 0 nnew $(($1 + 1)) 7 33
send g 0 bang
send g 0 nnew $1 9 44
send g 0 bang
send g 0 nnew -1 9 44
send g 0 bang" >"$case_dir/g.txt" || return 1
  awk 'NR == 1 { for (i = 1; i <= 25; i++) if ($i != 50 * i || $(i + 25) != 100) { n++; if ($i != 420 || $(i + 25) != 33) bad = 1 }
                 if (n != 1 || bad) { print n " cells changed, not one to 420 and 33: " $0; exit 1 }; first = $0 }
       NR > 1 && $0 != first { print "a gate of 0 or below changed a cell"; exit 1 }' "$case_dir/g.txt"
}

moirels_set_cell() { # first last amplitude
  moirels_print "$moirels_no_move
send g 0 rand 50 50
send g 0 bang
send g 0 set $1 777
send g 0 set $2 1234
send g 0 set $(($2 + 1)) 999
send g 0 set $(($1 - 1)) 999
send g 0 bang" >"$case_dir/g.txt" || return 1
  awk -v lo="$1" -v hi="$2" -v amp="$3" '
    NR == 1 { for (i = 1; i <= 50; i++) v[i] = $i }
    NR == 2 { v[lo + 1] = 777; v[lo + 26] = amp; v[hi + 1] = 1234; v[hi + 26] = amp
              for (i = 1; i <= 50; i++) if ($i != v[i]) { print "value " i " is " $i ", not " v[i]; exit 1 } }' "$case_dir/g.txt"
}

moirels_freq_unit() { # default: the seeded frequencies have this unit as their greatest common divisor
  local unit
  for unit in "$1" 30; do
    moirels_print "$moirels_no_move
$([ "$unit" = "$1" ] || echo "send g 0 freq $unit")
send g 0 100
send g 0 bang" >"$case_dir/g.txt" || return 1
    awk -v want="$unit" 'function gcd(a, b) { while (b) { t = b; b = a % b; a = t } return a }
      { for (i = 1; i <= 25; i++) if ($i != 10) g = gcd(g, $i) }
      END { if (g != want) { print "the frequencies have unit " g ", not " want; exit 1 } }' "$case_dir/g.txt" || return 1
  done
}

# One step from a random seed, predicted from the seed and the rule the
# page states: each amplitude moves toward (left + right) / damp by the
# change / diffuse, each frequency toward the multiple (below it) or
# quotient (above) of its left neighbour by 1 .. limit-1 nearest to it
# (ties to the smaller factor) by the change / frate, whole numbers toward
# zero, then 10..20000 and 0..127. MESSAGE VALUE: the step with the message
# sent, against the default the page states ("bang": the defaults alone).
moirels_step_rule() { # message value default
  local seed="send g 0 rand 50 128"
  moirels_print "$moirels_no_move
$seed
send g 0 bang" >"$case_dir/seed.txt" || return 1
  local setting frate=1 limit=7 damp=2 diffuse=3 sent
  for setting in default sent; do
    sent=""
    [ "$setting" = sent ] && [ "$1" != bang ] && sent="send g 0 $1 $2"
    moirels_print "$seed
$sent
send g 0 bang" >"$case_dir/$setting.txt" || return 1
    local value=${3:-}
    [ "$setting" = sent ] && value=$2
    [ "$1" = bang ] && value=""
    case $1 in frate) frate=$value ;; limit) limit=$value ;; damp) damp=$value ;; diffuse) diffuse=$value ;; esac
    awk -v frate="$frate" -v limit="$limit" -v damp="$damp" -v diffuse="$diffuse" '
      function harmonic(base, target,    k, best, c, d, bd) {
        if (limit <= 2) return base
        best = base; bd = -1
        for (k = 1; k <= limit - 1; k++) {
          c = base < target ? base * k : int(base / k)
          d = c > target ? c - target : target - c
          if (d < 999999 && (bd < 0 || d < bd)) { best = c; bd = d }
        }
        return best
      }
      NR == FNR { for (i = 0; i < 25; i++) { f[i] = $(i + 1) == 10 ? 0 : $(i + 1); a[i] = $(i + 26) } next }
      {
        for (i = 0; i < 25; i++) {
          l = (i + 24) % 25; r = (i + 1) % 25
          t = int((a[l] + a[r]) / damp); na = int(a[i] + (t - a[i]) / diffuse)
          na = na > 127 ? 127 : na < 0 ? 0 : na
          nf = f[i] + int((harmonic(f[l], f[i]) - f[i]) / frate)
          nf = nf > 20000 ? 20000 : nf < 11 ? 10 : nf
          if ($(i + 1) != nf || $(i + 26) != na) {
            print "cell " i ": " $(i + 1) " " $(i + 26) ", the rule gives " nf " " na; bad = 1; exit 1
          }
        }
        moved += 1
      }
      END { exit bad || moved != 1 }' "$case_dir/seed.txt" "$case_dir/$setting.txt" ||
      { echo "with $setting $1 ${value:-(defaults)}"; return 1; }
  done
  [ "$1" = bang ] || ! cmp -s "$case_dir/default.txt" "$case_dir/sent.txt" ||
    { echo "$1 $2 gives the default's step"; return 1; }
}

# ---- in Pd: a number at duvane~'s cutoff or q inlet, and selkin~'s counter ----
# Two duvane~ on the same tone, one sent a new cutoff (or q) 10 ms in, at
# sample 441: both recordings agree up to the start of the next block Pd
# computes after the number (Pd takes a block's messages before its
# samples: the block of samples 384..447), and differ from its first sample.
pd_duvane_next_block() {
  have_pd || { echo "skip: no Pd"; return 0; }
  local inlet value where=""
  for inlet in 1 2; do
    value=$([ $inlet = 1 ] && echo 3000 || echo 0.9)
    pd_run "#N canvas 0 50 600 400 12;
#X obj 20 20 loadbang;
#X obj 20 50 t b b b;
#X msg 200 80 \; pd dsp 1;
#X obj 300 20 osc~ 441;
#X obj 300 100 duvane~ 1000 0.5;
#X obj 450 100 duvane~ 1000 0.5;
#X obj 20 300 table A 2048;
#X obj 150 300 table B 2048;
#X obj 300 150 tabwrite~ A;
#X obj 450 150 tabwrite~ B;
#X obj 20 100 delay 10;
#X msg 20 130 $value;
#X obj 100 100 delay 100;
#X msg 100 130 \; A write $case_dir/a.txt \; B write $case_dir/b.txt \; pd quit;
#X connect 0 0 1 0;
#X connect 1 2 2 0;
#X connect 1 1 8 0;
#X connect 1 1 9 0;
#X connect 1 0 10 0;
#X connect 1 0 12 0;
#X connect 3 0 4 0;
#X connect 3 0 5 0;
#X connect 4 0 8 0;
#X connect 5 0 9 0;
#X connect 10 0 11 0;
#X connect 11 0 5 $inlet;
#X connect 12 0 13 0;" || { echo "Pd failed: $(cat "$case_dir/pd.log")"; return 1; }
    local first
    first=$(paste -d' ' "$case_dir/a.txt" "$case_dir/b.txt" | awk '$1 != $2 { print NR - 1; exit }')
    [ -n "$first" ] || { echo "inlet $inlet: the number changed nothing"; return 1; }
    # 10 ms is 441 samples: the block that starts after them
    [ "$first" = $((441 / 64 * 64)) ] ||
      { echo "inlet $inlet: the first changed sample is $first, not $((441 / 64 * 64)), the start of the block that holds sample 441"; return 1; }
    where+="inlet $inlet from sample $first; "
  done
  echo "${where%; }"
}

# selkin~ counting from the first sample on (a sync signal of -1: one frame
# start, then none), its counter recorded around LIMIT less 16777000 (so
# that Pd writes small whole numbers); whole numbers up to LIMIT are exact
# in BITS-bit floats, above it the odd ones round to the nearest even one
# (ties to a multiple of 4).
pd_selkin_exact_to() { # positions of limit, base, exponent, bits among the values; then the values
  local pos=("$1" "$2" "$3" "$4")
  shift 4
  local values=("$@")
  local limit=${values[$((pos[0] - 1))]} base=${values[$((pos[1] - 1))]} exponent=${values[$((pos[2] - 1))]} bits=32
  [ "${pos[3]}" = - ] || bits=${values[$((pos[3] - 1))]}
  [ "$bits" = 32 ] || { echo "Pd's signals are 32-bit, the page says $bits"; return 1; }
  [ "$(awk -v b="$base" -v e="$exponent" 'BEGIN { printf "%d", b ^ e }')" = "$limit" ] ||
    { echo "$base^$exponent is not $limit"; return 1; }
  have_pd || { echo "skip: no Pd"; return 0; }
  local offset=16777000
  pd_run "#N canvas 0 50 600 400 12;
#X obj 20 20 loadbang;
#X obj 20 50 t b b b b;
#X msg 300 80 bang;
#X msg 200 80 \; pd dsp 1;
#X obj 400 20 sig~ -1;
#X obj 400 120 selkin~ 1;
#X obj 400 150 -~ $offset;
#X obj 20 300 table A 1024;
#X obj 400 200 tabwrite~ A;
#X obj 20 100 delay $((limit - 600)) 1 samp;
#X obj 150 100 delay $((limit + 2000)) 1 samp;
#X msg 150 130 \; A write $case_dir/a.txt \; pd quit;
#X connect 0 0 1 0;
#X connect 1 3 2 0;
#X connect 2 0 5 0;
#X connect 1 2 3 0;
#X connect 1 1 9 0;
#X connect 1 0 10 0;
#X connect 4 0 5 0;
#X connect 5 0 6 0;
#X connect 6 0 8 0;
#X connect 9 0 8 0;
#X connect 10 0 11 0;" || { echo "Pd failed: $(cat "$case_dir/pd.log")"; return 1; }
  [ -s "$case_dir/a.txt" ] || { echo "no recording: $(cat "$case_dir/pd.log")"; return 1; }
  awk -v offset="$offset" -v limit="$limit" '
    NR == 1 { k0 = $1 + offset }
    { k = k0 + NR - 1
      want = k
      if (k > limit && k % 2) want = (k - 1) % 4 == 0 ? k - 1 : k + 1
      if ($1 + offset != want) { print "counter " k " reads " $1 + offset ", not " want; exit 1 }
      last = k }
    END { if (k0 >= limit - 1 || last <= limit + 4) { print "recorded " k0 ".." last ", not across " limit; exit 1 }
          print "counter " k0 ".." last " exact to " limit ", odd ones above it rounded" }' "$case_dir/a.txt"
}

# ---- the run ----
# row_object PAGE CHECK: the object a row is about: its page's
# (docs/reference/duvane.md and help/duvane~-help.pd: duvane), or, for a page
# of the whole library (the Pd library's README), the object its check names
# (pd_duvane_next_block: duvane).
row_object() {
  local name=${1##*/}
  case $1 in
    docs/reference/*.md) echo "${name%.md}" ;;
    help/*-help.pd) name=${name%-help.pd}; echo "${name%\~}" ;;
    *) name=${2%% *}; name=${name#pd_}; echo "${name%%_*}" ;;
  esac
}

status=0
n=0
checked=0
for row in "${rows[@]}"; do
  n=$((n + 1))
  IFS='|' read -r page rest <<<"$row"
  if [ -n "$object" ]; then
    owner=$(row_object "$page" "${row##*|}")
    if [[ " $objects " != *" $owner "* ]]; then
      echo "FAIL $page: no object of objects.txt owns the row \"$row\""
      status=1
    fi
    [ "$owner" = "$object" ] || continue
  fi
  checked=$((checked + 1))
  check=${row##*|}
  sentence=${rest%|*}
  case_dir=$work/$n
  mkdir -p "$case_dir"
  if ! mapfile -t values < <(stated "$page" "$sentence") || ! stated "$page" "$sentence" >/dev/null; then
    echo "FAIL $page no longer says: $sentence"
    status=1
    continue
  fi
  read -r -a call <<<"$check"
  if out=$("${call[@]}" "${values[@]}" 2>&1); then
    echo "ok   $page: $sentence${out:+ ($out)}"
  else
    echo "FAIL $page: $sentence"
    echo "     $out"
    status=1
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "FAIL no statement of ${object:-any object} is measured"
  status=1
fi
exit $status
