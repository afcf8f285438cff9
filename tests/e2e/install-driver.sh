# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# Drives the installer's install, update and uninstall flows on an X display with xdotool, for scripts/demo
# and the end-to-end test (source this file). Buttons are found in window captures by their colours and
# by their place in the window (fractions of its size), never by fixed pixel positions:
#   - the window is "Pictoriva - Application Manager", 1200 x 685, with a 342 px sidebar, so
#     the pages use the right 71.5 % of the width;
#   - a primary button is #0073ad (#0099d5 under the pointer), always the right one of the
#     bottom row; a secondary button is #30273B;
#   - the finish page shows a big #0073ad tick above its text panel, the error page a #cf0c30
#     icon.
# Every function returns non-zero on a timeout, and says what it waited for.

driver_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
driver_screen="$driver_here/screen.py"
readonly DRIVER_WINDOW_TITLE="Pictoriva - Application Manager"
readonly DRIVER_PRIMARY="#0073ad"
readonly DRIVER_SECONDARY="#30273B"
readonly DRIVER_ERROR_RED="#cf0c30"
# The page area right of the sidebar, and the band of the bottom button row.
readonly DRIVER_PAGE_LEFT=0.29
readonly DRIVER_BUTTON_ROW_TOP=0.78

DRIVER_XVFB_PID=
DRIVER_CAPTURES=${DRIVER_CAPTURES:-$(mktemp -d "${TMPDIR:-/tmp}/pictoriva-driver.XXXXXX")}
DRIVER_SHOTS=${DRIVER_SHOTS:-$DRIVER_CAPTURES}
DRIVER_SHOT_NUMBER=0

driver_log() { echo "[driver] $*" >&2; }

# Starts Xvfb on a free display number and exports DISPLAY. With -noreset: an X server resets
# when its last client leaves and closes the connections being made at that moment, and the
# installer's window is often the last client when Launch starts the product and the installer
# ends; the product then fails at start ("could not connect to display") and no window comes.
# A desktop's server always has clients (window manager, panel) and never resets there.
driver_start_xvfb() {
    local display_file="$DRIVER_CAPTURES/display"
    Xvfb -displayfd 9 -screen 0 1600x900x24 -nolisten tcp -noreset 9>"$display_file" \
        >"$DRIVER_CAPTURES/xvfb.log" 2>&1 &
    DRIVER_XVFB_PID=$!
    local _
    for _ in $(seq 100); do
        if [[ -s $display_file ]]; then
            export DISPLAY=":$(head -n1 "$display_file")"
            driver_log "Xvfb on $DISPLAY (process $DRIVER_XVFB_PID)"
            return 0
        fi
        sleep 0.1
    done
    driver_log "Xvfb did not start: $(cat "$DRIVER_CAPTURES/xvfb.log")"
    return 1
}

driver_stop_xvfb() {
    [[ -n $DRIVER_XVFB_PID ]] || return 0
    kill "$DRIVER_XVFB_PID" 2>/dev/null || true
    wait "$DRIVER_XVFB_PID" 2>/dev/null || true
    DRIVER_XVFB_PID=
}

# driver_wait_window <title regex> <seconds>: prints the id of the visible window.
driver_wait_window() {
    local title=$1 seconds=$2 id _
    for _ in $(seq $((seconds * 5))); do
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    driver_log "no window \"$title\" after ${seconds}s"
    return 1
}

# driver_capture <window> <name>: the window's content as $DRIVER_CAPTURES/<name>.ppm.
driver_capture() {
    import -window "$1" -depth 8 "ppm:$DRIVER_CAPTURES/$2.ppm" 2>/dev/null
}

# driver_shot <window or root> <name>: keeps a numbered PNG of the window in $DRIVER_SHOTS.
driver_shot() {
    DRIVER_SHOT_NUMBER=$((DRIVER_SHOT_NUMBER + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$DRIVER_SHOTS" "$DRIVER_SHOT_NUMBER" "$2")
    import -window "$1" -depth 8 "ppm:$DRIVER_CAPTURES/shot.ppm" 2>/dev/null \
        && python3 "$driver_screen" png "$DRIVER_CAPTURES/shot.ppm" "$file" \
        && driver_log "screenshot $file"
}

# driver_find <window> <colour> <x0> <y0> <x1> <y1>: prints "x y" of that colour's block.
driver_find() {
    local window=$1
    shift
    driver_capture "$window" find || return 1
    python3 "$driver_screen" find "$DRIVER_CAPTURES/find.ppm" "$@" 2>/dev/null
}

# driver_wait_find <seconds> <window> <colour> <region...>: as driver_find, waiting for it.
driver_wait_find() {
    local seconds=$1 start=$SECONDS
    shift
    while ((SECONDS - start < seconds)); do
        driver_find "$@" && return 0
        sleep 0.3
    done
    return 1
}

# driver_click <window> <x> <y>: clicks, then parks the pointer in the screen's corner so that
# no button keeps its hover colour in the next capture (the click may have closed the window).
driver_click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.2
    xdotool mousemove 0 0 2>/dev/null || true
}

# driver_wait_stable <window> <seconds>: waits until two captures 0.3 s apart are equal (the
# page has finished painting after a switch).
driver_wait_stable() {
    local window=$1 seconds=$2 start=$SECONDS
    driver_capture "$window" stable-a || return 1
    while ((SECONDS - start < seconds)); do
        sleep 0.3
        driver_capture "$window" stable-b || return 1
        if [[ $(python3 "$driver_screen" differ "$DRIVER_CAPTURES/stable-a.ppm" \
            "$DRIVER_CAPTURES/stable-b.ppm") == 0 ]]; then
            return 0
        fi
        mv "$DRIVER_CAPTURES/stable-b.ppm" "$DRIVER_CAPTURES/stable-a.ppm"
    done
    return 1
}

# driver_wait_change <window> <reference capture name> <seconds>: waits until the window
# differs from the reference in more than a few hundred pixels (a page switch, not a cursor).
driver_wait_change() {
    local window=$1 reference=$2 seconds=$3 start=$SECONDS count
    while ((SECONDS - start < seconds)); do
        driver_capture "$window" change || return 1
        count=$(python3 "$driver_screen" differ "$DRIVER_CAPTURES/$reference.ppm" \
            "$DRIVER_CAPTURES/change.ppm")
        ((count > 2000)) && return 0
        sleep 0.3
    done
    return 1
}

driver_click_primary() {
    local window=$1 seconds=$2 position
    position=$(driver_wait_find "$seconds" "$window" "$DRIVER_PRIMARY" "$DRIVER_PAGE_LEFT" \
        "$DRIVER_BUTTON_ROW_TOP" 1 1) || return 1
    driver_capture "$window" before-click
    # shellcheck disable=SC2086 # "x y"
    driver_click "$window" $position
}

# driver_install_flow <window> <seconds for the run>: home page Install, licence Accept, Install,
# waits for the finish page. Leaves the finish page open (Launch is driver_launch). Returns 1
# with a screenshot when a step does not come, 2 when the run ends on the error page.
driver_install_flow() {
    local window=$1 run_seconds=$2 position
    driver_wait_stable "$window" 20 || driver_log "window still changing"
    driver_shot "$window" home
    # The Install card is the left third of the page area; its button is the card's only
    # block of the secondary colour below the title strip.
    position=$(driver_wait_find 10 "$window" "$DRIVER_SECONDARY" "$DRIVER_PAGE_LEFT" 0.3 0.53 1) \
        || { driver_log "no Install button on the home page"; driver_shot "$window" failed; return 1; }
    driver_capture "$window" before-click
    # shellcheck disable=SC2086
    driver_click "$window" $position

    # The licence page shows Accept only once the text has been fetched.
    driver_wait_change "$window" before-click 10 \
        || { driver_log "the licence page did not open"; driver_shot "$window" failed; return 1; }
    if ! driver_wait_find 20 "$window" "$DRIVER_PRIMARY" "$DRIVER_PAGE_LEFT" \
        "$DRIVER_BUTTON_ROW_TOP" 1 1 >/dev/null; then
        driver_log "the licence was not shown (no Accept button)"
        driver_shot "$window" failed
        return 1
    fi
    driver_wait_stable "$window" 10 || true
    driver_shot "$window" license
    driver_click_primary "$window" 5 || { driver_log "no Accept button"; return 1; }

    driver_wait_change "$window" before-click 10 \
        || { driver_log "the install page did not open"; driver_shot "$window" failed; return 1; }
    driver_wait_stable "$window" 10 || true
    driver_shot "$window" install-page
    driver_click_primary "$window" 10 || { driver_log "no Install button"; return 1; }
    sleep 0.3
    driver_shot "$window" installing

    local outcome
    outcome=$(driver_wait_end "$window" "$run_seconds") || {
        driver_log "the installation did not end within ${run_seconds}s"
        driver_shot "$window" failed
        return 1
    }
    driver_wait_stable "$window" 10 || true
    if [[ $outcome == error ]]; then
        driver_log "the installation ended on the error page"
        driver_shot "$window" error-page
        return 2
    fi
    driver_shot "$window" finish
}

# driver_wait_end <window> <seconds>: prints "finish" or "error" once the run is over: the big
# icon of the finish page (a blue tick) or of the error page (red) is above the text panel.
driver_wait_end() {
    local window=$1 seconds=$2 start=$SECONDS
    while ((SECONDS - start < seconds)); do
        if driver_find "$window" "$DRIVER_PRIMARY" "$DRIVER_PAGE_LEFT" 0.15 1 0.6 \
            --min-fill 0 --min-pixels 400 >/dev/null; then
            echo finish
            return 0
        fi
        if python3 "$driver_screen" find "$DRIVER_CAPTURES/find.ppm" "$DRIVER_ERROR_RED" \
            "$DRIVER_PAGE_LEFT" 0.15 1 0.6 --min-fill 0 --min-pixels 400 >/dev/null 2>&1; then
            echo error
            return 0
        fi
        sleep 0.5
    done
    return 1
}

# driver_update_flow <window> <seconds for the run> <name>: the update page starts its run as
# soon as it is shown; keeps a screenshot of it and of the page the run ends on (<name>-...).
# Returns 1 when the run does not end, 2 when it ends on the error page.
driver_update_flow() {
    local window=$1 run_seconds=$2 name=$3 outcome
    sleep 0.3
    driver_shot "$window" "$name-running"
    outcome=$(driver_wait_end "$window" "$run_seconds") || {
        driver_log "the update did not end within ${run_seconds}s"
        driver_shot "$window" "$name-failed"
        return 1
    }
    driver_wait_stable "$window" 10 || true
    driver_shot "$window" "$name-$outcome"
    [[ $outcome == finish ]] || { driver_log "the update ended on the error page"; return 2; }
}

# driver_exit <window>: Exit, the secondary button left of the blue one on an end page.
driver_exit() {
    local position
    position=$(driver_find "$1" "$DRIVER_SECONDARY" "$DRIVER_PAGE_LEFT" "$DRIVER_BUTTON_ROW_TOP" \
        1 1) || { driver_log "no Exit button"; return 1; }
    # shellcheck disable=SC2086
    driver_click "$1" $position
}

# driver_launch <window>: Launch on the finish page.
driver_launch() {
    driver_click_primary "$1" 5 || { driver_log "no Launch button"; return 1; }
}

# driver_uninstall_flow <window> <seconds for the run> <name>: the uninstall page waits with
# Cancel (secondary) and Uninstall (blue, right); presses Uninstall and waits until Finish is the
# only button left. Screenshots <name>-ready, <name>-running (taken at once after the press; a
# run with little to delete may already be over) and <name>-finished. Leaves the page open
# (Finish is driver_click_primary). Returns 1 when a state does not come.
driver_uninstall_flow() {
    local window=$1 run_seconds=$2 name=$3 start
    driver_wait_stable "$window" 20 || true
    if ! driver_wait_find 10 "$window" "$DRIVER_SECONDARY" "$DRIVER_PAGE_LEFT" \
        "$DRIVER_BUTTON_ROW_TOP" 1 1 >/dev/null; then
        driver_log "the uninstall page offers no Cancel"
        driver_shot "$window" "$name-failed"
        return 1
    fi
    driver_shot "$window" "$name-ready"
    driver_click_primary "$window" 5 || { driver_log "no Uninstall button"; return 1; }
    driver_shot "$window" "$name-running"
    start=$SECONDS
    while ((SECONDS - start < run_seconds)); do
        if ! driver_find "$window" "$DRIVER_SECONDARY" "$DRIVER_PAGE_LEFT" \
            "$DRIVER_BUTTON_ROW_TOP" 1 1 >/dev/null \
            && driver_find "$window" "$DRIVER_PRIMARY" "$DRIVER_PAGE_LEFT" \
                "$DRIVER_BUTTON_ROW_TOP" 1 1 >/dev/null; then
            driver_wait_stable "$window" 10 || true
            driver_shot "$window" "$name-finished"
            return 0
        fi
        sleep 0.3
    done
    driver_log "the uninstall did not end within ${run_seconds}s"
    driver_shot "$window" "$name-failed"
    return 1
}

# driver_home_card <window> <install|update|uninstall>: presses that card's button on the home
# page (the three cards share the page area in thirds, in that order).
driver_home_card() {
    local window=$1 x0 x1 position
    case $2 in
    install) x0=$DRIVER_PAGE_LEFT x1=0.53 ;;
    update) x0=0.53 x1=0.76 ;;
    uninstall) x0=0.76 x1=1 ;;
    *) driver_log "no home card $2"; return 1 ;;
    esac
    driver_wait_stable "$window" 20 || true
    position=$(driver_wait_find 10 "$window" "$DRIVER_SECONDARY" "$x0" 0.3 "$x1" 1) \
        || { driver_log "no $2 button on the home page"; driver_shot "$window" failed; return 1; }
    driver_capture "$window" before-click
    # shellcheck disable=SC2086
    driver_click "$window" $position
}
