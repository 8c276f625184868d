#!/bin/sh
# Installs Tovu for the current user, without root:
#   ./install.sh              the application in ~/.local/lib/tovu/, the launcher ~/.local/bin/tovu,
#                             the desktop entry, icons and metadata in the XDG data directory
#   ./install.sh --uninstall  removes exactly what an install put there
# This installation belongs to the user, so Tovu updates it in place.
set -eu

app_id=app.tovu.Desktop
here=$(cd "$(dirname "$0")" && pwd)
prefix="$HOME/.local"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
lib="$prefix/lib/tovu"
bin="$prefix/bin"
manifest="$lib/installed-files"

refresh_desktop() {
	if command -v update-desktop-database >/dev/null 2>&1; then
		update-desktop-database -q "$data/applications" 2>/dev/null || true
	fi
	if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data/icons/hicolor/index.theme" ]; then
		gtk-update-icon-cache -q -t "$data/icons/hicolor" 2>/dev/null || true
	fi
}

# Drops the tovu: handler choice an install made; a mimeapps.list left with no choice goes too.
forget_url_handler() {
	list="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"
	[ -f "$list" ] || return 0
	grep -v "^x-scheme-handler/tovu=$app_id.desktop;\{0,1\}\$" "$list" >"$list.new" || true
	if grep -qv -e '^\[.*\]$' -e '^[[:space:]]*$' "$list.new"; then
		mv -f "$list.new" "$list"
	else
		rm -f "$list.new" "$list"
	fi
}

uninstall() {
	[ -f "$manifest" ] || { echo "install.sh: Tovu is not installed in $lib" >&2; exit 1; }
	while IFS= read -r file; do
		rm -f "$file"
	done <"$manifest"
	# The updater's leftovers beside the executable go with it.
	rm -f "$manifest" "$lib"/tovu.previous "$lib"/.tovu.update-*
	forget_url_handler
	refresh_desktop
	# A cache that update-desktop-database keeps for this entry alone goes too.
	if [ "$(ls -A "$data/applications" 2>/dev/null)" = mimeinfo.cache ]; then
		rm -f "$data/applications/mimeinfo.cache"
	fi
	# Folders the install made, once empty.
	for dir in "$lib" "$bin" "$data/applications" "$data/metainfo" "$data"/icons/hicolor/*/apps \
		"$data"/icons/hicolor/* "$data/icons/hicolor" "$data/icons" "$data" "$prefix/lib" \
		"$prefix/share" "$prefix"; do
		if [ -d "$dir" ]; then rmdir "$dir" 2>/dev/null || true; fi
	done
	echo "Tovu removed from $lib"
}

# put SOURCE TARGET MODE: copies one file and lists it for uninstalling.
put() {
	mkdir -p "$(dirname "$2")"
	cp -f "$1" "$2.new"
	chmod "$3" "$2.new"
	mv -f "$2.new" "$2"
	printf '%s\n' "$2" >>"$manifest.new"
}

install_files() {
	mkdir -p "$lib"
	: >"$manifest.new"
	put "$here/lib/tovu/tovu" "$lib/tovu" 755
	mkdir -p "$bin"
	ln -sfn "$lib/tovu" "$bin/tovu"
	printf '%s\n' "$bin/tovu" >>"$manifest.new"

	(cd "$here/share" && find icons metainfo -type f) | while IFS= read -r file; do
		put "$here/share/$file" "$data/$file" 644
	done

	# The entry starts this copy: Exec holds its path, quoted as the desktop entry format wants
	# (\ " ` $ escaped inside double quotes, then every backslash doubled; % doubled).
	quoted=$(printf '%s' "$lib/tovu" | sed -e 's/[\\"`$]/\\\\&/g' -e 's/%/%%/g')
	entry="$data/applications/$app_id.desktop"
	mkdir -p "$data/applications"
	EXEC_LINE="Exec=\"$quoted\" %u" awk '/^Exec=/ { print ENVIRON["EXEC_LINE"]; next } { print }' \
		"$here/share/applications/$app_id.desktop" >"$entry.new"
	chmod 644 "$entry.new"
	mv -f "$entry.new" "$entry"
	printf '%s\n' "$entry" >>"$manifest.new"
	mv -f "$manifest.new" "$manifest"

	refresh_desktop
	if command -v xdg-mime >/dev/null 2>&1; then
		xdg-mime default "$app_id.desktop" x-scheme-handler/tovu 2>/dev/null || true
	fi
	echo "Tovu installed: $lib/tovu (launcher $bin/tovu, desktop entry $entry)"
}

case "${1:-}" in
	"") install_files ;;
	--uninstall) uninstall ;;
	*)
		echo "usage: $0 [--uninstall]" >&2
		exit 2
		;;
esac
