#!/usr/bin/env bash
# Makes the README's pictures of the wizard's pages: `./run --screenshots` walks the default scenario through
# the wizard on a private display, once per language, in a world and a pictures folder of this script's own
# (a temporary folder, removed at the end), and its overview sheet becomes docs/pages-overview.png (English)
# and docs/pages-overview-de.png and -he.png. Run it again after a page changed, look at the pictures and
# commit them. JOBS caps the build's parallel jobs, as in ./run.
#   scripts/make-readme-pictures.sh [LANGUAGE...]   en, de or he; all three unless named
set -euo pipefail
cd "$(dirname "$0")/.."
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(en de he)
for language in "${languages[@]}"; do
  case $language in
    en | de | he) ;;
    *)
      echo "make-readme-pictures: no language \"$language\" (en, de or he)" >&2
      exit 2
      ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for language in "${languages[@]}"; do
  pictures="$work/pictures-$language"
  name=pages-overview.png
  [ "$language" = en ] || name=pages-overview-$language.png
  echo "The wizard's pages in $language: docs/$name"
  # Each walk in a world of its own, so a ./run going on in the default world is left alone.
  RS_PLATFORM_ROOT="$work/world-$language" ./run --screenshots "$pictures" --language "$language" >"$work/run.log" 2>&1 ||
    {
      cat "$work/run.log" >&2
      exit 1
    }
  # The walk writes its pictures for the user alone (a page may show a password); the repository's are public.
  install -m 0644 "$pictures/overview.png" "docs/$name"
done
