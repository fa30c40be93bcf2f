#!/bin/sh
# Remakes drawing.emf and drawing.wmf from drawing.fodg with LibreOffice.
# They are kept in the tree: two soffice launches per test run cost more
# than the files, and the tests then see the same bytes on every machine.
# Made with LibreOffice 7.4.7.2.
set -e
cd "$(dirname "$0")"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home soffice --headless --convert-to emf drawing.fodg >/dev/null 2>&1
HOME=$home soffice --headless --convert-to wmf drawing.fodg >/dev/null 2>&1
