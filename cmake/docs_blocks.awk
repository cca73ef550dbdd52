# Splits a Markdown page of docs/ into its runnable examples. A fenced block
# tagged oxe, "oxe vzrun" or vz becomes an example; the block tagged output
# that follows it directly (blank lines between are allowed) is its expected
# output, and a line ![...](pictures/NAME.png) after it names its picture. A
# picture line elsewhere on the page paints the earlier block whose first
# lines say "% file: NAME.vz". A block tagged "help TOOL" is the text that
# TOOL --help prints, and is its own expected output.
# For each example K of the page it writes into the directory OUT:
#   K.kind      oxe, oxe-vzrun, vz or help-TOOL
#   K.text      the block's text
#   K.expected  the expected output, when there is one
#   K.picture   NAME, when a picture follows
# and prints one line "K LINE" per example (LINE: where the block starts).
#   awk -v out=DIR -f docs_blocks.awk PAGE.md
function finish() {
  if (current != "") { close(current ".text"); if (hasExpected) close(current ".expected") }
}
BEGIN { count = 0; state = "text"; current = ""; hasExpected = 0 }
{
  line = $0
  sub(/\r$/, "", line)
  if (state == "code") {
    if (line ~ /^```[ \t]*$/) { state = "after"; next }
    if (line ~ /^%[ \t]*file:[ \t]*[^ \t]+\.vz[ \t]*$/) {
      file = line
      sub(/^%[ \t]*file:[ \t]*/, "", file); sub(/\.vz[ \t]*$/, "", file)
      byFile[file] = current
    }
    print line > (current ".text")
    if (hasExpected) print line > (current ".expected")
    next
  }
  if (state == "output") {
    if (line ~ /^```[ \t]*$/) { state = "afteroutput"; close(current ".expected"); next }
    print line > (current ".expected")
    next
  }
  if (state == "skip") {
    if (line ~ /^```/) state = "text"
    next
  }
  if ((state == "after" || state == "afteroutput") && line ~ /^[ \t]*$/) next
  if ((state == "after" || state == "afteroutput") && match(line, /^!\[[^]]*\]\(pictures\/[^)]*\.png\)/)) {
    name = line
    sub(/^!\[[^]]*\]\(pictures\//, "", name)
    sub(/\.png\).*$/, "", name)
    print name > (current ".picture"); close(current ".picture")
    state = "text"
    next
  }
  if (state == "after" && line ~ /^```output[ \t]*$/) {
    state = "output"; hasExpected = 1
    printf "" > (current ".expected")
    next
  }
  state = "text"
  if (match(line, /^!\[[^]]*\]\(pictures\/[^)]*\.png\)/)) {
    name = line
    sub(/^!\[[^]]*\]\(pictures\//, "", name)
    sub(/\.png\).*$/, "", name)
    if (name in byFile) { print name > (byFile[name] ".picture"); close(byFile[name] ".picture") }
    next
  }
  if (line ~ /^```(oxe|oxe vzrun|vz|help [a-z-]+)[ \t]*$/) {
    finish()
    tag = line
    sub(/^```/, "", tag); sub(/[ \t]*$/, "", tag); gsub(/ /, "-", tag)
    count++
    current = out "/" count
    hasExpected = 0
    print tag > (current ".kind"); close(current ".kind")
    printf "" > (current ".text")
    if (tag ~ /^help-/) { hasExpected = 1; printf "" > (current ".expected") }
    print count, NR
    state = "code"
    next
  }
  if (line ~ /^```/) state = "skip"
}
END { finish() }
