#!/usr/bin/env bash
# What the READMEs, reference pages and the Pd library's own texts say about
# versions and platforms is what the build and its runs hold:
#   - a Pd version is one a run here tries: a Debian release's own Pd
#     (platform/debian-pds.txt) or the one the modules are built against
#     (m_pd.h); "Pd X and later" names the oldest; "Debian N's Pd V" pairs a
#     Debian release with its own Pd;
#   - a Debian release is one of those or this machine's; a glibc or GCC's
#     libstdc++ is one of theirs; Raspberry Pi OS's release name, the
#     oldest's;
#   - a macOS version is one the macOS triplets of platforms.txt build for;
#   - ARMv6 and ARMv7 name the Raspberry Pis of their platforms.txt rows, and
#     no sentence calls a 32-bit Raspberry Pi system one thing without the
#     ARM level; a module extension in backquotes is one the table derives
#     (or a universal file's slice's).
# Each sentence is checked where it stands (a Markdown paragraph or a Pd
# comment, its lines joined).
#   check_version_statements.sh ROOT M_PD_H
set -u
root=$1 header=$2
releases=$("$root/scripts/debian-pds.sh" --fields) || exit 2
oldest=$("$root/scripts/debian-pds.sh" --oldest) || exit 2
built=$(awk '/#define PD_(MAJOR|MINOR|BUGFIX)_VERSION/ { v = v (v == "" ? "" : ".") $3 } END { print v }' "$header")
[[ $built =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "FAIL $header holds no Pd version"; exit 2; }
machine_debian=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
fields=$("$root/scripts/platforms.sh" --fields) || exit 2
# The table's derived facts: extensions, macOS versions, the Pis of each ARM level.
# (a universal macOS file's slices have their own names too: .d_amd64, .d_arm64)
extensions=$(awk -F'|' '{ print $12 } $10 == "darwin" { n = split($7, c, ","); for (i = 1; i <= n; i++) print ".d_" c[i] }' <<<"$fields" |
             sort -u | tr '\n' ' ')
macos=$(awk -F'|' '$10 == "darwin" { n = split($2, t, ","); for (i = 1; i <= n; i++) { sub(/.*-macos/, "", t[i]); print t[i] } }' <<<"$fields" | tr '\n' ' ')
arm_pis=$(awk -F'|' 'match($8, /ARMv[0-9] \(Raspberry [^)]*\)/) { print substr($8, RSTART, RLENGTH) }' <<<"$fields" | tr '\n' ';')
files=$(cd "$root" && find . \( -name 'build*' -o -name dist -o -name node_modules -o -name fuzz -o -name .git \) -prune -o \
          \( -name '*.md' -o -name 'README*.in' -o -path './host/pd/library/*.pd' \) -type f -print | sort)

cd "$root" && RELEASES=$releases OLDEST=$oldest BUILT_PD=$built MACHINE_DEBIAN=$machine_debian \
  EXTENSIONS=$extensions MACOS=$macos ARM_PIS=$arm_pis perl -CSDA -e '
use strict; use warnings;
my %e = %ENV;
my $mm = sub { (my $v = shift) =~ s/^(\d+\.\d+).*/$1/; $v };
# Each release: codename|debian|pd|programs|packages|glibc|gcc|ceiling.
my (%pd, %debian_pd, %glibc, %gcc, $oldest);
for (split /\n/, $e{RELEASES}) {
  my ($codename, $debian, $pd, undef, undef, $glibc, $gcc) = split /\|/;
  $oldest = { codename => $codename, debian => $debian, pd => $pd } if $codename eq $e{OLDEST};
  $debian_pd{$debian} = $pd; $glibc{$glibc} = 1; $gcc{$gcc} = 1;
}
$debian_pd{$e{MACHINE_DEBIAN}} = $e{BUILT_PD} if $e{MACHINE_DEBIAN} ne "";
$pd{$_} = $pd{$mm->($_)} = 1 for values %debian_pd, $e{BUILT_PD};
my $tried = join(", ", sort keys %pd);
my %extension = map { $_ => 1 } split " ", $e{EXTENSIONS};
my %macos = map { $_ => 1 } split " ", $e{MACOS};
# "ARMv7 (Raspberry Pi 2 and later, ...)": Pi 2 and up; "ARMv6 (Raspberry Pi Zero and Pi 1, ...)": those two.
my %pis;
for (split /;/, $e{ARM_PIS}) {
  my ($level, $text) = /ARMv(\d) \((.*)\)/ or next;
  my @named = $text =~ /Pi (Zero|\d)/g;
  $pis{$level}{$_} = 1 for @named;
  if ($text =~ /Pi (\d) and later/) { $pis{$level}{$_} = 1 for $1 .. 9 }
}
my $status = 0;
for my $file (@ARGV) {
  open my $in, "<", $file or die "$file: $!";
  local $/; my $text = <$in>; close $in;
  # Pd comments: "#X text X Y words \, more" ... ";" -> plain words.
  if ($file =~ /\.pd$/) { $text =~ s/^#X text \d+ \d+ //mg; $text =~ s/\\([,;\$])/$1/g; $text =~ s/ \\\n/\n/g }
  my $problems = 0;
  for my $paragraph (split /\n\s*\n|\n(?=#)|\n(?=\|)/, $text) {
    (my $flat = $paragraph) =~ s/\s+/ /g;
    for my $sentence (split /(?<=[.;!?|])\s+(?=[A-Z`*(\[|])/, $flat) {
      my @why;
      while ($sentence =~ /\b(?:Pd|Pure Data)(?:64)? (\d+\.\d+(?:\.\d+)?)\b/g) {
        push @why, "Pd $1 is no Pd a run here tries ($tried)" unless $pd{$1};
      }
      while ($sentence =~ /\b(?:Pd|Pure Data) (\d+\.\d+) and later/g) {
        push @why, "the oldest Pd tried is $oldest->{pd}, not $1" unless $1 eq $mm->($oldest->{pd});
      }
      while ($sentence =~ /\bDebian (\d+)/g) {
        push @why, "Debian $1 is no release whose Pd runs here (" . join(", ", sort keys %debian_pd) . ")" unless exists $debian_pd{$1};
      }
      while ($sentence =~ /\bDebian (\d+)\x27s (?:own )?Pd (\d+\.\d+\.\d+)/g) {
        my $own = $debian_pd{$1} // "";
        push @why, "Debian $1\x27s Pd is $own, not $2" if $own ne $2;
      }
      while ($sentence =~ /\bDebian\x27s (?:own )?Pd (\d+\.\d+\.\d+)/g) {
        push @why, "Debian\x27s Pd (this machine\x27s) is $e{BUILT_PD}, not $1" unless $1 eq $e{BUILT_PD};
      }
      while ($sentence =~ /\bglibc (\d+\.\d+)/g) { push @why, "glibc $1 is no tried release\x27s" unless $glibc{$1} }
      while ($sentence =~ /\bGCC (\d+)\x27s libstdc\+\+/g) { push @why, "GCC $1\x27s libstdc++ is no tried release\x27s" unless $gcc{$1} }
      while ($sentence =~ /Raspberry Pi OS (Buster|Bullseye|Bookworm|Trixie)/gi) {
        push @why, "the oldest Raspberry Pi OS named is \u$oldest->{codename}, not $1" unless lc $1 eq lc $oldest->{codename};
      }
      while ($sentence =~ /\bmacOS (\d+(?:\.\d+)?)/g) {
        push @why, "macOS $1 is not a version the macOS modules are built for (" . join(", ", sort keys %macos) . ")" unless $macos{$1};
      }
      # Each ARM level, up to the next one named, names only its own Pis.
      my @levels = split /(?=ARMv\d)/, $sentence;
      for my $part (@levels) {
        my ($level) = $part =~ /^ARMv(\d)/ or next;
        next unless $pis{$level};
        for my $pi ($part =~ /\bPi (Zero|\d)\b/g) {
          push @why, "ARMv$level is not the level of the Raspberry Pi $pi" unless $pis{$level}{$pi};
        }
      }
      if ($sentence =~ /Raspberry Pi/ && $sentence =~ /32-bit/ && $sentence !~ /ARMv\d/) {
        push @why, "it names a 32-bit Raspberry Pi system without its ARM level (ARMv6 or ARMv7)";
      }
      while ($sentence =~ /`\*?(\.(?:[ldm]_[a-z0-9]+|pd_linux|pd_darwin))`/g) {
        push @why, "$1 is no extension of platforms.txt" unless $extension{$1};
      }
      next unless @why;
      print "FAIL $file: \"$sentence\"\n"; print "       $_\n" for @why;
      $problems++;
    }
  }
  print "ok   $file\n" unless $problems;
  $status = 1 if $problems;
}
exit $status;
' $files
