#!/usr/bin/env bash
# Makes the README's pictures of the wizard's pages: `./run --screenshots` walks the no-internet scenario through the
# wizard on a private display, once per language, in a world and a pictures folder of this script's own (a temporary
# folder, removed at the end), and its overview sheet becomes docs/pages-overview.png (English) and
# docs/pages-overview-de.png and -he.png. The no-internet scenario shows every page of the default one and then the
# success page: its router's line gives no Internet, so the page stays, saying (truly) that Close starts the management
# tool. In the default scenario the page passes over itself as the tool starts. Run it again after a page
# changed, look at the pictures and commit them. JOBS caps the build's parallel jobs, as in ./run.
#   scripts/make-readme-pictures.sh [--into DIR] [LANGUAGE...]   en, de or he; all three unless named; the sheets go
#                                                                 into DIR instead of docs (to look at them first)
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
into=docs
if [ "${1:-}" = --into ]; then
  if [ $# -lt 2 ] || [ -z "$2" ]; then
    echo "make-readme-pictures: --into needs a folder" >&2
    exit 2
  fi
  into=$2
  [[ $into == /* ]] || into=$caller_dir/$into
  shift 2
fi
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
mkdir -p -- "$into"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for language in "${languages[@]}"; do
  pictures="$work/pictures-$language"
  name=pages-overview.png
  [ "$language" = en ] || name=pages-overview-$language.png
  echo "The wizard's pages in $language: $into/$name"
  # Each walk in a world of its own, so a ./run going on in the default world is left alone.
  RS_PLATFORM_ROOT="$work/world-$language" ./run --screenshots "$pictures" --scenario no-internet --language "$language" \
    >"$work/run.log" 2>&1 ||
    {
      cat "$work/run.log" >&2
      exit 1
    }
  if ! compgen -G "$pictures/*-SuccessPage.png" >/dev/null; then
    echo "make-readme-pictures: the walk in $language did not picture the success page:" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  # The walk writes its pictures for the user alone (a page may show a password); the repository's are public.
  install -m 0644 "$pictures/overview.png" "$into/$name"
done
