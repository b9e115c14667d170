#!/usr/bin/env python3
"""Writes the program's icon set (icons/*.svg) and icons.qrc.

Every icon is drawn on a 16 x 16 grid (the 32-pixel information icons and the application icon
on 32 x 32) from a few shared shapes, so the set keeps one outline colour, one palette and one
badge position. One-pixel strokes sit on half-pixel coordinates so they stay sharp at 100 %.
Run it again after changing a drawing; the SVG files are committed.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icons")

INK = "#34424f"
STEEL = "#5b6b7b"
PALE = "#e3e9f0"
BLUE = "#2f7bd8"
BLUE_DARK = "#1d5aa6"
GREEN = "#2e9e4f"
RED = "#d23a31"
AMBER = "#e8a317"
FOLDER = "#f2c55c"
FOLDER_EDGE = "#b98a22"
WHITE = "#ffffff"


def svg(body, size=16):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n{body}\n</svg>\n')


def double(body):
    """A 16-grid drawing used at 32 pixels."""
    return f'<g transform="scale(2)">{body}</g>'


# ---- shared shapes -------------------------------------------------------------------------

def server(x=0.0):
    return (f'<g transform="translate({x},0)">'
            f'<rect x="2.5" y="1.5" width="10" height="5" rx="1" fill="{PALE}" stroke="{INK}"/>'
            f'<rect x="2.5" y="7.5" width="10" height="5" rx="1" fill="{PALE}" stroke="{INK}"/>'
            f'<path d="M4.5 4h4M4.5 10h4" stroke="{STEEL}" stroke-width="1"/>'
            f'<circle cx="10.5" cy="4" r="0.9" fill="{GREEN}"/>'
            f'<circle cx="10.5" cy="10" r="0.9" fill="{GREEN}"/>'
            f'<path d="M7.5 12.5v2M4 14.5h7" stroke="{INK}"/></g>')


def folder():
    return (f'<path d="M1.5 3.5h4l1.5 1.5h7.5v8.5h-13z" fill="{FOLDER}" stroke="{FOLDER_EDGE}" '
            f'stroke-linejoin="round"/>'
            f'<path d="M1.5 6.5h13" stroke="{FOLDER_EDGE}" stroke-opacity="0.6"/>')


def badge_circle(color):
    return f'<circle cx="12" cy="12" r="3.7" fill="{color}" stroke="{WHITE}" stroke-width="1"/>'


def badge_plus():
    return badge_circle(GREEN) + f'<path d="M12 9.8v4.4M9.8 12h4.4" stroke="{WHITE}" stroke-width="1.4"/>'


def badge_cross():
    return badge_circle(RED) + f'<path d="M10.5 10.5l3 3M13.5 10.5l-3 3" stroke="{WHITE}" stroke-width="1.3"/>'


def badge_no_entry():
    return badge_circle(RED) + f'<path d="M9.9 12h4.2" stroke="{WHITE}" stroke-width="1.6"/>'


def badge_square():
    return (f'<rect x="8.5" y="8.5" width="7" height="7" rx="1" fill="{WHITE}"/>'
            f'<rect x="9.5" y="9.5" width="5" height="5" fill="{RED}"/>')


def badge_key():
    return (f'<g stroke="{FOLDER_EDGE}" stroke-width="1">'
            f'<circle cx="10.5" cy="11" r="2.2" fill="{AMBER}"/>'
            f'<path d="M12.4 12.2l2.6 2.6M14 13.8l-0.9 0.9M15 14.8l-0.9 0.9" stroke-linecap="round"/></g>'
            f'<circle cx="10.2" cy="10.7" r="0.7" fill="{WHITE}"/>')


def badge_clock():
    return (badge_circle(BLUE) +
            f'<path d="M12 9.9v2.3h1.8" fill="none" stroke="{WHITE}" stroke-width="1.2"/>')


def magnifier(extra=""):
    return (f'<circle cx="6.5" cy="6.5" r="4.5" fill="{PALE}" stroke="{INK}" stroke-width="1.4"/>'
            f'<path d="M9.8 9.8l4.5 4.5" stroke="{INK}" stroke-width="2.2" stroke-linecap="round"/>'
            + extra)


def document(lines=True):
    body = (f'<path d="M3.5 1.5h6l3 3v10h-9z" fill="{WHITE}" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M9.5 1.5v3h3" fill="none" stroke="{INK}" stroke-linejoin="round"/>')
    if lines:
        body += f'<path d="M5.5 7h5M5.5 9h5M5.5 11h3.5" stroke="{STEEL}"/>'
    return body


def envelope(y=3.5, open_flap=False):
    if open_flap:
        return (f'<path d="M1.5 7.5l6.5-5 6.5 5v6h-13z" fill="{PALE}" stroke="{INK}" stroke-linejoin="round"/>'
                f'<path d="M1.5 7.5l6.5 4 6.5-4" fill="none" stroke="{INK}" stroke-linejoin="round"/>'
                f'<rect x="4" y="5" width="8" height="4.5" fill="{WHITE}" stroke="{STEEL}" stroke-width="0.8"/>')
    return (f'<rect x="1.5" y="{y}" width="13" height="9" rx="0.5" fill="{PALE}" stroke="{INK}"/>'
            f'<path d="M1.5 {y}l6.5 5.5 6.5-5.5" fill="none" stroke="{INK}" stroke-linejoin="round"/>')


def calendar(mark=True):
    body = (f'<rect x="1.5" y="2.5" width="13" height="12" rx="1" fill="{WHITE}" stroke="{INK}"/>'
            f'<path d="M1.5 2.5h13v3h-13z" fill="{RED}" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M4.5 1v2.5M11.5 1v2.5" stroke="{INK}" stroke-linecap="round"/>'
            f'<path d="M4 8h2M7 8h2M10 8h2M4 11h2M7 11h2" stroke="{STEEL}"/>')
    if mark:
        body += f'<rect x="9.5" y="9.5" width="3" height="3" fill="{BLUE}"/>'
    return body


def circling_arrows(color):
    return (f'<g fill="none" stroke="{color}" stroke-width="1.8" stroke-linecap="round">'
            f'<path d="M3.2 7A5 5 0 0 1 12.1 5"/><path d="M12.8 9A5 5 0 0 1 3.9 11"/></g>'
            f'<path d="M13.9 2.3v4.2h-4.2z" fill="{color}"/>'
            f'<path d="M2.1 13.7V9.5h4.2z" fill="{color}"/>')


def gear(cx=8, cy=8, scale=1.0, color=STEEL):
    import math
    teeth = []
    for i in range(8):
        a = math.radians(i * 45)
        x, y = cx + math.cos(a) * 5.6 * scale, cy + math.sin(a) * 5.6 * scale
        teeth.append(f'<circle cx="{x:.2f}" cy="{y:.2f}" r="{1.5 * scale:.2f}" fill="{color}"/>')
    return ("".join(teeth) +
            f'<circle cx="{cx}" cy="{cy}" r="{4.8 * scale:.2f}" fill="{color}"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{2.0 * scale:.2f}" fill="{WHITE}"/>')


def question_mark(color=WHITE, width=1.6):
    return (f'<path d="M6 6.3a2 2 0 1 1 2.9 1.8c-.6.3-.9.7-.9 1.4v.6" fill="none" stroke="{color}" '
            f'stroke-width="{width}" stroke-linecap="round"/>'
            f'<circle cx="8" cy="12" r="1" fill="{color}"/>')


def exclamation(color=WHITE, top=5.0):
    return (f'<path d="M8 {top}v4.3" stroke="{color}" stroke-width="1.8" stroke-linecap="round"/>'
            f'<circle cx="8" cy="12" r="1" fill="{color}"/>')


def triangle_alert():
    return (f'<path d="M8 1.6l6.9 12.4H1.1z" fill="{AMBER}" stroke="#a8720a" stroke-linejoin="round"/>'
            + exclamation(WHITE, 5.6))


def padlock(color=AMBER):
    return (f'<path d="M5 7.5V5a3 3 0 0 1 6 0v2.5" fill="none" stroke="{INK}" stroke-width="1.4"/>'
            f'<rect x="3.5" y="7.5" width="9" height="7" rx="1" fill="{color}" stroke="{INK}"/>'
            f'<path d="M8 10v2" stroke="{INK}" stroke-width="1.4" stroke-linecap="round"/>')


def chevron(direction, color=BLUE):
    if direction == "right":
        d = "M5.5 2.5l6 5.5-6 5.5"
    else:
        d = "M10.5 2.5l-6 5.5 6 5.5"
    return f'<path d="{d}" fill="none" stroke="{color}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>'


def line_chart():
    return (f'<path d="M1.5 1.5v13h13" fill="none" stroke="{INK}"/>'
            f'<path d="M3 11l3-4 2.5 2.5L11 4l3 3" fill="none" stroke="{BLUE}" stroke-width="1.6" '
            f'stroke-linejoin="round" stroke-linecap="round"/>')


def area_chart():
    return (f'<path d="M2 14V10l3-3 3 2.5 3-5.5 3 3.5V14z" fill="{BLUE}" fill-opacity="0.8" '
            f'stroke="{BLUE_DARK}" stroke-linejoin="round"/>'
            f'<path d="M1.5 1.5v13h13" fill="none" stroke="{INK}"/>')


# ---- the set -------------------------------------------------------------------------------

ICONS = {
    # server tree
    "group": folder(),
    "server": server(),
    "server-ready": server() + badge_square(),
    "server-password": server() + badge_key(),
    "server-not-sysadmin": server() + badge_no_entry(),
    "server-failed": server() + badge_cross(),
    "path-arrow": f'<path d="M5.5 3.5l4.5 4.5-4.5 4.5" fill="none" stroke="{STEEL}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>',
    "page-monitor": line_chart(),
    "page-blocking": circling_arrows(GREEN),
    "page-history": (f'<circle cx="8.5" cy="8.5" r="5.5" fill="{WHITE}" stroke="{INK}"/>'
                     f'<path d="M8.5 5.5v3.3l2.2 1.5" fill="none" stroke="{INK}" stroke-linecap="round"/>'
                     f'<path d="M2.2 5.6A6.8 6.8 0 0 1 5 2.3" fill="none" stroke="{BLUE}" stroke-width="1.5"/>'
                     f'<path d="M0.9 3.4l1.6 3.4 2.7-2.5z" fill="{BLUE}"/>'),
    "page-reporting": area_chart(),
    "page-alerts": envelope(),
    # menus and toolbars
    "add-server": server() + badge_plus(),
    "add-group": folder() + badge_plus(),
    "edit": (f'<path d="M3 13l0.8-3.2 7.7-7.7 2.4 2.4-7.7 7.7z" fill="{AMBER}" stroke="{INK}" stroke-linejoin="round"/>'
             f'<path d="M10 3.6l2.4 2.4" stroke="{INK}"/>'
             f'<path d="M2 15h12" stroke="{STEEL}"/>'),
    "delete": f'<path d="M3.5 3.5l9 9M12.5 3.5l-9 9" stroke="{RED}" stroke-width="2.6" stroke-linecap="round"/>',
    "import": (f'<path d="M1.5 9.5v5h13v-5" fill="none" stroke="{INK}" stroke-linejoin="round"/>'
               f'<path d="M8 1.5v8" stroke="{GREEN}" stroke-width="2"/>'
               f'<path d="M4.5 7l3.5 4 3.5-4z" fill="{GREEN}"/>'),
    "export": (f'<path d="M1.5 9.5v5h13v-5" fill="none" stroke="{INK}" stroke-linejoin="round"/>'
               f'<path d="M8 11.5v-7" stroke="{BLUE}" stroke-width="2"/>'
               f'<path d="M4.5 5.5L8 1.5l3.5 4z" fill="{BLUE}"/>'),
    "clear": (f'<path d="M6.5 14.5l-4-4 7-7 5 5-5 5z" fill="{PALE}" stroke="{INK}" stroke-linejoin="round"/>'
              f'<path d="M2.5 10.5l3-3 5 5-2 2h-2z" fill="#e8798a" stroke="{INK}" stroke-linejoin="round"/>'
              f'<path d="M9 14.5h5.5" stroke="{STEEL}"/>'),
    "start": f'<path d="M4.5 2.5l9 5.5-9 5.5z" fill="{GREEN}" stroke="#1f7a3a" stroke-linejoin="round"/>',
    "stop": f'<rect x="3.5" y="3.5" width="9" height="9" rx="1" fill="{RED}" stroke="#a32820"/>',
    "options": gear(),
    "help": f'<circle cx="8" cy="8" r="6.5" fill="{BLUE}" stroke="{BLUE_DARK}"/>' + question_mark(),
    "exit": (f'<path d="M9.5 4.5v-3h-7v13h7v-3" fill="none" stroke="{INK}" stroke-linejoin="round"/>'
             f'<path d="M6 8h6.5" stroke="{RED}" stroke-width="1.8"/>'
             f'<path d="M11.5 5l3.5 3-3.5 3z" fill="{RED}"/>'),
    "refresh": circling_arrows(BLUE),
    "kill": (f'<rect x="1.5" y="2.5" width="11" height="9" rx="1" fill="{PALE}" stroke="{INK}"/>'
             f'<path d="M1.5 4.5h11" stroke="{INK}"/>'
             f'<path d="M3.5 7l1.5 1.2-1.5 1.2" fill="none" stroke="{STEEL}"/>' + badge_cross()),
    "details": document() + f'<circle cx="11.5" cy="11.5" r="3.5" fill="{BLUE}" stroke="{WHITE}"/>'
               f'<path d="M11.5 11v2.6" stroke="{WHITE}" stroke-width="1.3"/><circle cx="11.5" cy="9.6" r="0.7" fill="{WHITE}"/>',
    "print": (f'<path d="M4.5 5.5v-4h7v4" fill="{WHITE}" stroke="{INK}"/>'
              f'<rect x="1.5" y="5.5" width="13" height="6" rx="1" fill="{PALE}" stroke="{INK}"/>'
              f'<path d="M4.5 9.5h7v5h-7z" fill="{WHITE}" stroke="{INK}"/>'
              f'<path d="M6 11.5h4M6 13h3" stroke="{STEEL}" stroke-width="0.8"/>'
              f'<circle cx="12.3" cy="7.5" r="0.8" fill="{GREEN}"/>'),
    "export-report": document(False) + f'<path d="M5.5 7h3M5.5 9h2" stroke="{STEEL}"/>'
                     f'<path d="M8 12h4.5" stroke="{GREEN}" stroke-width="1.8"/>'
                     f'<path d="M12 9.2l3.3 2.8-3.3 2.8z" fill="{GREEN}"/>',
    "send-mail": envelope(4.5) + f'<path d="M9 2.2h4" stroke="{GREEN}" stroke-width="1.6"/>'
                 f'<path d="M12.5 0.4l3 1.8-3 1.8z" fill="{GREEN}"/>',
    "zoom-in": magnifier(f'<path d="M6.5 4.4v4.2M4.4 6.5h4.2" stroke="{INK}" stroke-width="1.4"/>'),
    "zoom-out": magnifier(f'<path d="M4.4 6.5h4.2" stroke="{INK}" stroke-width="1.4"/>'),
    "find": magnifier(),
    "date-prior": chevron("left"),
    "date-next": chevron("right"),
    "today": calendar(),
    "date-clear": calendar(False) + badge_cross(),
    "report": document(False) + f'<path d="M5.5 12.5v-3M7.5 12.5v-5M9.5 12.5v-2" stroke="{BLUE}" stroke-width="1.4"/>',
    "blocked-event": padlock(),
    "open-message": envelope(open_flap=True),
    "setting": (f'<path d="M2 4.5h12M2 8.5h12M2 12.5h12" stroke="{STEEL}" stroke-width="1.2"/>'
                f'<rect x="4.5" y="2.5" width="3" height="4" rx="0.8" fill="{BLUE}" stroke="{BLUE_DARK}"/>'
                f'<rect x="9.5" y="6.5" width="3" height="4" rx="0.8" fill="{BLUE}" stroke="{BLUE_DARK}"/>'
                f'<rect x="3.5" y="10.5" width="3" height="4" rx="0.8" fill="{BLUE}" stroke="{BLUE_DARK}"/>'),
    # grid rows
    "head-blocker": (f'<rect x="1.5" y="5.5" width="13" height="5" rx="1" fill="{WHITE}" stroke="{RED}"/>'
                     f'<path d="M4 10.5l3-5M8 10.5l3-5M12 10.5l2-3.3" stroke="{RED}" stroke-width="1.8"/>'
                     f'<path d="M3.5 10.5v4M12.5 10.5v4" stroke="{INK}"/>'),
    "blocked-process": (f'<path d="M4.5 1.5h7M4.5 14.5h7" stroke="{INK}" stroke-linecap="round"/>'
                        f'<path d="M5 1.5c0 4 2.3 4.7 2.3 6.5S5 10.5 5 14.5h6c0-4-2.3-4.7-2.3-6.5S11 5.5 11 1.5z" fill="{PALE}" stroke="{INK}" stroke-linejoin="round"/>'
                        f'<path d="M6.2 13.5c.3-1.6 1.1-2.4 1.8-2.9.7.5 1.5 1.3 1.8 2.9z" fill="{AMBER}"/>'
                        f'<path d="M6.3 4h3.4L8 6.2z" fill="{AMBER}"/>'),
    "alert": triangle_alert(),
}

INFO_ICONS = {
    "info-information": f'<circle cx="8" cy="8" r="7" fill="{BLUE}" stroke="{BLUE_DARK}" stroke-width="0.8"/>'
                        f'<path d="M8 7v4.8" stroke="{WHITE}" stroke-width="1.8" stroke-linecap="round"/>'
                        f'<circle cx="8" cy="4.6" r="1.1" fill="{WHITE}"/>',
    "info-warning": triangle_alert(),
    "info-error": f'<circle cx="8" cy="8" r="7" fill="{RED}" stroke="#a32820" stroke-width="0.8"/>'
                  f'<path d="M5.3 5.3l5.4 5.4M10.7 5.3l-5.4 5.4" stroke="{WHITE}" stroke-width="1.8" stroke-linecap="round"/>',
    "info-question": f'<circle cx="8" cy="8" r="7" fill="{BLUE}" stroke="{BLUE_DARK}" stroke-width="0.8"/>' + question_mark(),
    "info-server-problem": server() + badge_cross(),
    "info-login-failure": (f'<circle cx="6" cy="4.5" r="2.7" fill="{PALE}" stroke="{INK}"/>'
                           f'<path d="M1.5 13.5c0-3.2 2-5 4.5-5s4.5 1.8 4.5 5z" fill="{PALE}" stroke="{INK}" stroke-linejoin="round"/>'
                           + badge_no_entry()),
}


def application_icon():
    return (f'<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="#3d8be6"/><stop offset="1" stop-color="{BLUE_DARK}"/></linearGradient></defs>'
            f'<rect x="1" y="1" width="30" height="30" rx="6" fill="url(#bg)"/>'
            f'<path d="M5 24.5h22" stroke="{WHITE}" stroke-opacity="0.45" stroke-width="1.5"/>'
            f'<path d="M5 20l5-6 4 4 5-9 4 5h4" fill="none" stroke="{WHITE}" stroke-width="2.6" '
            f'stroke-linejoin="round" stroke-linecap="round"/>'
            f'<circle cx="19" cy="9" r="3.4" fill="{RED}" stroke="{WHITE}" stroke-width="1.6"/>')


def about_banner():
    lines = "".join(f'<path d="M{x} 0v72" stroke="{WHITE}" stroke-opacity="0.07"/>' for x in range(20, 440, 20))
    lines += "".join(f'<path d="M0 {y}h440" stroke="{WHITE}" stroke-opacity="0.07"/>' for y in range(12, 72, 20))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="440" height="72" viewBox="0 0 440 72" preserveAspectRatio="none">\n'
            f'<defs><linearGradient id="sky" x1="0" y1="0" x2="1" y2="1">'
            f'<stop offset="0" stop-color="#173f73"/><stop offset="1" stop-color="#2f7bd8"/></linearGradient></defs>'
            f'<rect width="440" height="72" fill="url(#sky)"/>{lines}'
            f'<path d="M0 58l40-6 30 4 40-18 30 10 36-26 30 14 34-8 40 22 36-12 34 6 40-20 50 12V72H0z" '
            f'fill="{WHITE}" fill-opacity="0.16"/>'
            f'<path d="M0 58l40-6 30 4 40-18 30 10 36-26 30 14 34-8 40 22 36-12 34 6 40-20 50 12" '
            f'fill="none" stroke="{WHITE}" stroke-opacity="0.7" stroke-width="2" stroke-linejoin="round"/>'
            f'<circle cx="176" cy="22" r="5" fill="{RED}" stroke="{WHITE}" stroke-width="2"/>\n</svg>\n')


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}
    for name, body in ICONS.items():
        files[name] = svg(body)
    for name, body in INFO_ICONS.items():
        files[name] = svg(double(body), 32)
    files["quenvar"] = svg(application_icon(), 32)
    for name, text in files.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as out:
            out.write(text)
    with open(os.path.join(OUT, "about-banner.svg"), "w") as out:
        out.write(about_banner())
    names = sorted(list(files) + ["about-banner"])
    with open(os.path.join(HERE, "icons.qrc"), "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/icons">\n')
        for name in names:
            qrc.write(f'    <file alias="{name}.svg">icons/{name}.svg</file>\n')
        qrc.write('  </qresource>\n</RCC>\n')


if __name__ == "__main__":
    main()
