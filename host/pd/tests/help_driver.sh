# Sourced by the help patches' tests: drives a copy of a help patch in Pd as
# a person clicking it would. Needs pd, library and work (a temporary
# folder) set.
#
# drive HELP ARRAY END_MS [EVENT]...: the values of ARRAY (a name with $0 is
# the patch's own) at END_MS of logical time, one per line, with DSP on from
# the start. Each EVENT is MS:KIND:TEXT, "_" standing for a space in TEXT:
#   MS:msg:TEXT    the message box TEXT is clicked (sent a bang)
#   MS:gui:LABEL   the GUI box labelled LABEL is sent a bang: a toggle flips
#                  as a click flips it
#   MS:gui:LABEL=N the GUI box labelled LABEL is sent N, as a click on a
#                  radio's button N sends it
#   MS:record:TEXT the signal of the object box TEXT starts recording into
#                  the array "demo-recording"
#   MS:dac:left    what reaches [dac~]'s left channel starts recording there
# demo-recording holds DRIVE_SAMPLES samples (default 4096). The patch's
# [listen~] is a copy whose [dac~] also throws its input to the driver.
drive() {
  local help=$1 array=$2 end=$3
  shift 3
  # The copies are elsewhere: the objects come from the search path, the
  # tapped listen~ from the copy's own folder, which Pd searches first.
  if [ ! -f "$work/help-dac-tap~.pd" ]; then
    sed 's/^#X obj \([0-9]* [0-9]*\) dac~ 1 2;$/#X obj \1 help-dac-tap~;/' \
      "$library/listen~.pd" > "$work/listen~.pd"
    grep -q 'help-dac-tap~' "$work/listen~.pd" \
      || { echo "drive: no [dac~ 1 2] in $library/listen~.pd" >&2; return 1; }
    printf '%s\n' '#N canvas 0 50 400 200 12;' '#X obj 20 20 inlet~;' '#X obj 120 20 inlet~;' \
      '#X obj 20 100 dac~ 1 2;' '#X obj 20 60 throw~ help-dac-left;' \
      '#X obj 120 60 throw~ help-dac-right;' '#X connect 0 0 2 0;' '#X connect 1 0 2 1;' \
      '#X connect 0 0 3 0;' '#X connect 1 0 4 0;' > "$work/help-dac-tap~.pd"
  fi
  awk -v RS=';\n' -v ORS=';\n' -v array="$array" -v end="$end" -v events="$*" \
      -v samples="${DRIVE_SAMPLES:-4096}" '
    # Count the top-level boxes (a subpatch or graph is one box) and find
    # the message and object boxes by their text, the GUI boxes by their label.
    { print }
    /^#N canvas/ { if (depth++ == 1) n++; next }
    /^#X restore/ { depth--; next }
    depth == 1 && /^#X / && !/^#X (connect|coords|array|declare)/ {
      if ($2 == "msg" || $2 == "obj") {
        text = $0; sub(/^#X [a-z]+ [0-9]+ [0-9]+ /, "", text); sub(/, f [0-9]+$/, "", text)
        box[$2 ":" text] = n
        label = ($5 == "tgl") ? 10 : ($5 ~ /^([hv]radio|bng)$/) ? 12 : ($5 ~ /^([hv]sl|nbx)$/) ? 14 : 0
        if ($2 == "obj" && label) box["gui:" $label] = n
      }
      n++
    }
    END {
      gsub(/\$/, "\\$", array)
      print "#X obj 900 900 loadbang"
      print "#X msg 900 930 \\; pd dsp 1"
      print "#X obj 900 960 delay " end
      print "#X obj 900 990 array get " array
      print "#X obj 900 1020 print values"
      print "#X msg 900 1050 \\; pd quit"
      print "#X obj 900 1080 table demo-recording " samples
      print "#X obj 900 1110 catch~ help-dac-left"
      print "#X obj 900 1140 catch~ help-dac-right"
      printf "#X connect %d 0 %d 0;\n#X connect %d 0 %d 0;\n", n, n + 1, n, n + 2
      printf "#X connect %d 0 %d 0;\n#X connect %d 0 %d 0;\n", n + 2, n + 3, n + 3, n + 4
      printf "#X connect %d 0 %d 0;\n", n + 2, n + 5
      box["dac:left"] = n + 7
      k = n + 9
      count = split(events, list, " ")
      for (i = 1; i <= count; i++) {
        at = list[i]
        gsub(/_/, " ", at)
        ms = at; sub(/:.*/, "", ms)
        kind = at; sub(/^[0-9]+:/, "", kind); text = kind; sub(/:.*/, "", kind)
        sub(/^[a-z]+:/, "", text)
        value = ""
        if (kind == "gui" && text ~ /=/) { value = text; sub(/.*=/, "", value); sub(/=.*/, "", text) }
        key = (kind == "record" ? "obj" : kind) ":" text
        if (!(key in box)) { print "no box " key > "/dev/stderr"; exit 1 }
        print "#X obj 1000 900 delay " ms
        printf "#X connect %d 0 %d 0;\n", n, k
        if (value != "") {
          print "#X msg 1000 930 " value
          printf "#X connect %d 0 %d 0;\n#X connect %d 0 %d 0;\n", k, k + 1, k + 1, box[key]
          k += 2
        } else if (kind == "msg" || kind == "gui") {
          printf "#X connect %d 0 %d 0;\n", k, box[key]
          k++
        } else {
          print "#X obj 1000 930 tabwrite~ demo-recording"
          printf "#X connect %d 0 %d 0;\n#X connect %d 0 %d 0;\n", k, k + 1, box[key], k + 1
          k += 2
        }
      }
    }' "$library/$help" > "$work/$help" || return 1
  # Pd before 0.52 prints a list of numbers with two spaces after the name.
  timeout "${MX_PD_TIMEOUT:-120}" "$pd" -noprefs -nogui -noaudio -batch -path "$library" -open "$work/$help" 2>&1 \
    | sed -n 's/^values:  *//p' | tr ' ' '\n'
}
