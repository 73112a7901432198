#!/bin/bash
# Regenerates the Java2D test movies and their reference pictures:
# java/MakeMovies.java draws each movie's frames twice from the same
# Java2D calls, through FreeHEP's SWF writer and into PNG files.
# The results are kept in the repository (swf/java2d/), so the tests need
# no Java; run this (as root, or with sudo) after changing MakeMovies.java.
#
# Usage: tests/moviecap/make_java_movies.sh [OUTDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/swf/java2d}

packages=(openjdk-17-jdk-headless libfreehep-graphicsio-swf-java libfreehep-graphicsio-java
          libfreehep-graphics2d-java libfreehep-graphicsbase-java libfreehep-io-java
          libfreehep-util-java libfreehep-export-java)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
fi

classpath=$(printf '/usr/share/java/freehep-%s.jar:' graphicsio-swf graphicsio graphics2d graphicsbase io util export)
classes=$(mktemp -d)
trap 'rm -rf "$classes"' EXIT
javac -cp "$classpath" -d "$classes" "$here/java/MakeMovies.java"
rm -rf "$out"
java -Djava.awt.headless=true -cp "$classpath$classes" MakeMovies "$out"
echo "wrote $(ls "$out"/*.swf | wc -l) movies to $out"
