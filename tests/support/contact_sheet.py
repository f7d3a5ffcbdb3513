"""The run's pictures on one sheet, in the order a person meets them, and an
index.html beside them."""

import html
import os
import subprocess

from tests.support.imagemagick import IMAGEMAGICK

# Every picture in the order a person meets them, with its caption.
CAPTIONS = {
    "pc-1-welcome": "PC: welcome, the image's version",
    "pc-2-idle": "PC: idle, the preparation steps",
    "pc-3-ip-setting": "PC: IP Setting",
    "pc-4-connecting": "PC: connecting",
    "pc-5-transferring-1": "PC: transferring",
    "pc-6-transferring-2": "PC: transferring, further on",
    "pc-7-installing": "PC: installing",
    "pc-8-completed-page1": "PC: completed, page 1",
    "pc-9-completed-page2": "PC: completed, page 2",
    "device-1-warning": "handheld: warning",
    "device-2-confirm": "handheld: confirmation",
    "device-3-progress": "handheld: update in progress",
    "pc-failure": "PC: failure",
}


def in_showing_order(names):
    order = list(CAPTIONS)
    return sorted(names, key=lambda n: (order.index(n) if n in order else len(order), n))


def write_contact_sheet(shots, workdir):
    """One PNG of every picture in order with captions, and an index.html; their paths."""
    names = in_showing_order(os.path.splitext(f)[0] for f in os.listdir(shots) if f.endswith(".png"))
    sheet = os.path.join(workdir, "contact-sheet.png")
    args = [f"{IMAGEMAGICK}/montage", "-font", "DejaVu-Sans", "-pointsize", "14", "-background", "#d8d8d8"]
    for name in names:
        args += ["-label", CAPTIONS.get(name, name), os.path.join(shots, name + ".png")]
    args += ["-tile", "4x", "-geometry", "+12+12", sheet]
    subprocess.run(args, check=True, capture_output=True)
    index = os.path.join(workdir, "index.html")
    figures = "\n".join(
        f'<figure><img src="screenshots/{html.escape(n)}.png" alt=""><figcaption>{html.escape(CAPTIONS.get(n, n))}'
        "</figcaption></figure>" for n in names)
    with open(index, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>romwright: the whole update</title>\n"
                "<style>body{font-family:sans-serif;background:#eee}figure{display:inline-block;"
                "vertical-align:top;margin:12px}</style></head>\n<body><h1>The whole update, screen by screen</h1>\n"
                f'<p><a href="contact-sheet.png">All screens on one sheet</a></p>\n{figures}\n</body></html>\n')
    return sheet, index
