"""How readable a text is on the screen: the WCAG contrast ratio between the text's pixels and the
ground they stand on, read from a screenshot of the whole X screen."""

import re
import statistics
import subprocess

ENOUGH = 4.5  # the WCAG AA figure for normal text


def luminance(rgb):
    """Relative luminance of an sRGB colour of three 0..255 channels."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(channel) for channel in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(first, second):
    lighter, darker = max(first, second), min(first, second)
    return (lighter + 0.05) / (darker + 0.05)


class Screenshot:
    """The X screen's pixels at one moment."""

    def __init__(self, desktop):
        # A binary PPM: "P6", width, height and the largest value, each followed by one white space,
        # then three bytes a pixel.
        image = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                               env=desktop.env(), capture_output=True, check=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", image)
        if header is None:
            raise AssertionError(f"the screenshot is no 8-bit PPM: {image[:20]!r}")
        self.width, self.height = int(header[1]), int(header[2])
        self.pixels = image[header.end():]
        if len(self.pixels) != self.width * self.height * 3:
            raise AssertionError(f"a screenshot of {len(self.pixels)} bytes for {self.width}x{self.height}")

    def luminances(self, x, y, width, height):
        """Rows of the luminances of a rectangle of the screen, clipped to it."""
        rows = []
        for row in range(max(y, 0), min(y + height, self.height)):
            line = []
            for column in range(max(x, 0), min(x + width, self.width)):
                at = (row * self.width + column) * 3
                line.append(luminance(self.pixels[at:at + 3]))
            rows.append(line)
        return rows


def longest_run(flags):
    longest = current = 0
    for flag in flags:
        current = current + 1 if flag else 0
        longest = max(longest, current)
    return longest


def text_contrast(rows):
    """The contrast of a text against its ground within a rectangle that holds the text: the ground is
    the median pixel, the text the pixel farthest from it. A row with a long unbroken stroke in another
    colour than the ground is a frame line (a group box's, a header's), not text, and is left out."""
    every = [value for row in rows for value in row]
    if not every:
        return 1.0
    ground = statistics.median(every)
    best = 1.0
    for row in rows:
        if longest_run(ratio(value, ground) > 1.5 for value in row) >= max(20, 0.4 * len(row)):
            continue
        best = max([best] + [ratio(value, ground) for value in row])
    return best
