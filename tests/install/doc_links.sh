#!/usr/bin/env bash
# Follows every relative link of every Markdown file under a folder, as a
# reader of the installed documentation would: each must lead to a file or
# folder that is there. Web and mail links and links within the same page
# (#...) are not followed; for page#part the page must be there. Links in
# fenced code blocks are not links.
#   doc_links.sh <folder>
# Prints every broken link and exits 1 when there is one; also fails when it
# finds no Markdown file or no link at all, so that an empty folder cannot pass.
set -euo pipefail
root=${1:?usage: doc_links.sh <folder>}
files=0
links=0
broken=0
while IFS= read -r -d '' md; do
  files=$((files + 1))
  dir=$(dirname "$md")
  while IFS= read -r target; do
    case $target in
      http://* | https://* | mailto:* | '#'* | '') continue ;;
    esac
    links=$((links + 1))
    page=${target%%#*}
    if [ ! -e "$dir/$page" ]; then
      echo "broken link in ${md#"$root"/}: $target" >&2
      broken=$((broken + 1))
    fi
  done < <(awk '/^[ \t]*(```|~~~)/ { fenced = !fenced; next } !fenced' "$md" |
           grep -o '](<\{0,1\}[^) >]*>\{0,1\})' | sed -e 's/^](<\{0,1\}//' -e 's/>\{0,1\})$//' || true)
done < <(find "$root" -name '*.md' -print0 | sort -z)
[ "$files" -gt 0 ] || { echo "doc_links: no Markdown file under $root" >&2; exit 1; }
[ "$links" -gt 0 ] || { echo "doc_links: no relative link in the $files files under $root" >&2; exit 1; }
if [ "$broken" -gt 0 ]; then
  echo "doc_links: $broken of $links relative links in $files files lead nowhere" >&2
  exit 1
fi
echo "doc_links: $links relative links in $files files all resolve"
