#!/usr/bin/python3
"""GTK 3 fixture application for the integration tests and the walk benchmark.

Prints JSON lines on stdout: {"event": "word", ...} with the true screen box of chosen words (from the
Pango layouts and the GDK window origins), then {"event": "ready"}; "PRESSED" when the button is
pressed; {"event": "scroll", "value": v} when the text view scrolls. On SIGUSR1 it shows a modal
dialog. Stays up until killed.

With --elements N it shows only a grid of N labels (for the walk benchmark). With --lists it shows a
long tree view and a long list box side by side and prints "ready" once they show.
"""
import argparse
import json
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk, Pango, PangoCairo  # noqa: E402
import cairo  # noqa: E402

LABEL_TEXT = "İstanbul'da Çay Saati"
COVERED_TEXT = "Kuzgun örtülü yazı"
IMAGE_TEXT = "MARMALADE SUNSET"
SECRET = "hunter2secret"
IMAGE_SIZE = (600, 70)
EMOJI_TEXT = "\U0001F642\U0001F680 Gülümse"
LINES = 200
FAR_LINE = 150


def emit(obj):
    print(json.dumps(obj, ensure_ascii=False), flush=True)


def text_line(i):
    if i == 3:
        return "Satır 3 yakındaki kelime Fesleğen"
    if i == FAR_LINE:
        return f"Satır {FAR_LINE} uzaktaki kelime Zeytinlik"
    return f"Satır {i} sıradan metin"


def list_line(i):
    if i == FAR_LINE:
        return f"Liste {FAR_LINE} uzaktaki öğe Ihlamur"
    return f"Liste {i} sıradan öğe"


def pixel_image():
    """Text that exists only as pixels."""
    width, height = IMAGE_SIZE
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    cr.set_source_rgb(0, 0, 0)
    layout = PangoCairo.create_layout(cr)
    layout.set_font_description(Pango.FontDescription("DejaVu Sans Bold 28"))
    layout.set_text(IMAGE_TEXT, -1)
    cr.move_to(12, 10)
    PangoCairo.show_layout(cr, layout)
    return Gdk.pixbuf_get_from_surface(surface, 0, 0, width, height)


def byte_index(text, char_index):
    return len(text[:char_index].encode("utf-8"))


def layout_box(layout, text, start, end, origin_x, origin_y):
    """Union of the character boxes of text[start:end] in a layout drawn at origin."""
    x0 = y0 = float("inf")
    x1 = y1 = float("-inf")
    for i in range(start, end):
        r = layout.index_to_pos(byte_index(text, i))
        x = r.x / Pango.SCALE
        w = r.width / Pango.SCALE
        if w < 0:
            x, w = x + w, -w
        y = r.y / Pango.SCALE
        h = r.height / Pango.SCALE
        x0, y0 = min(x0, x), min(y0, y)
        x1, y1 = max(x1, x + w), max(y1, y + h)
    return {"x": origin_x + x0, "y": origin_y + y0, "w": x1 - x0, "h": y1 - y0}


def label_word(label, word):
    text = label.get_text()
    start = text.index(word)
    ox, oy = label.get_layout_offsets()
    wx, wy = label.get_window().get_origin()[1:]
    box = layout_box(label.get_layout(), text, start, start + len(word), wx + ox, wy + oy)
    return {"event": "word", "word": word, **box}


def textview_word(view, line, word):
    buf = view.get_buffer()
    line_start = buf.get_iter_at_line(line)
    line_end = line_start.copy()
    line_end.forward_to_line_end()
    text = buf.get_text(line_start, line_end, False)
    col = text.index(word)
    first = buf.get_iter_at_line_offset(line, col)
    last = buf.get_iter_at_line_offset(line, col + len(word) - 1)
    r0 = view.get_iter_location(first)
    r1 = view.get_iter_location(last)
    wx, wy = view.get_window(Gtk.TextWindowType.TEXT).get_origin()[1:]
    x0, y0 = view.buffer_to_window_coords(Gtk.TextWindowType.TEXT, r0.x, r0.y)
    x1, y1 = view.buffer_to_window_coords(Gtk.TextWindowType.TEXT, r1.x + r1.width, r1.y + r1.height)
    return {"event": "word", "word": word, "x": wx + x0, "y": wy + y0, "w": x1 - x0, "h": y1 - y0}


def widget_box(widget, name, width=None, height=None):
    """A widget's box, or a centred width x height box inside it."""
    top = widget.get_toplevel()
    alloc = widget.get_allocation()
    x, y = widget.translate_coordinates(top, 0, 0)
    tx, ty = top.get_window().get_origin()[1:]
    w, h = width or alloc.width, height or alloc.height
    return {"event": "widget", "name": name, "x": tx + x + (alloc.width - w) // 2,
            "y": ty + y + (alloc.height - h) // 2, "w": w, "h": h}


class Fixture:
    def __init__(self):
        self.main = Gtk.Window(title="Tarvolen Deneme")
        self.main.set_default_size(900, 700)
        self.main.move(60, 60)
        self.main.connect("destroy", Gtk.main_quit)

        grid = Gtk.Grid(column_spacing=40, row_spacing=12, margin=16)
        self.main.add(grid)

        self.label = Gtk.Label(label=LABEL_TEXT, xalign=0)
        grid.attach(self.label, 0, 0, 1, 1)
        self.covered = Gtk.Label(label=COVERED_TEXT, xalign=0)
        grid.attach(self.covered, 1, 0, 1, 1)

        self.button = Gtk.Button(label="Bas Beni")
        self.button.connect("clicked", self.on_pressed)
        self.presses = 0
        grid.attach(self.button, 0, 1, 1, 1)
        self.added = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
        grid.attach(self.added, 1, 1, 1, 1)

        self.entry = Gtk.Entry(text="Arama kutusu metni")
        grid.attach(self.entry, 0, 2, 1, 1)

        self.password = Gtk.Entry(text=SECRET, visibility=False)
        grid.attach(self.password, 0, 3, 1, 1)

        self.image = Gtk.Image.new_from_pixbuf(pixel_image())
        grid.attach(self.image, 0, 4, 2, 1)

        self.scroller = Gtk.ScrolledWindow()
        self.scroller.set_size_request(700, 200)
        self.scroller.set_policy(Gtk.PolicyType.NEVER, Gtk.PolicyType.ALWAYS)
        self.view = Gtk.TextView(editable=False, cursor_visible=False)
        self.view.get_buffer().set_text("\n".join(text_line(i) for i in range(1, LINES + 1)))
        self.scroller.add(self.view)
        self.scroller.get_vadjustment().connect(
            "value-changed", lambda adj: emit({"event": "scroll", "value": adj.get_value()}))
        grid.attach(self.scroller, 0, 5, 2, 1)

        # Characters outside the Basic Multilingual Plane before a word.
        self.emoji = Gtk.Label(label=EMOJI_TEXT, xalign=0)
        grid.attach(self.emoji, 0, 6, 1, 1)

        # One element per line: the lines scrolled out of this list are elements outside the pane.
        self.list_scroller = Gtk.ScrolledWindow()
        self.list_scroller.set_size_request(700, 80)
        rows = Gtk.ListBox()
        for i in range(1, LINES + 1):
            rows.add(Gtk.Label(label=list_line(i), xalign=0))
        self.list_scroller.add(rows)
        grid.attach(self.list_scroller, 0, 7, 2, 1)

        # A second window over the right part of the first one, covering COVERED_TEXT.
        self.over = Gtk.Window(title="Üstteki Pencere")
        self.over.set_default_size(420, 160)
        over_box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8, margin=12)
        over_box.pack_start(Gtk.Label(label="Üstteki pencere metni"), False, False, 0)
        self.expander = Gtk.Expander(label="Ayrıntılar")
        self.expander.add(Gtk.Label(label="Gizli ayrıntı Papatya"))
        over_box.pack_start(self.expander, False, False, 0)
        self.over.add(over_box)
        self.main.show_all()
        self.over.show_all()
        self.settled = None
        for w in (self.main, self.over):
            w.connect("configure-event", self.on_configure)
        GLib.timeout_add(100, self.place_over)
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, self.show_dialog)

    def show_dialog(self):
        """A modal dialog over the main window, on SIGUSR1."""
        dialog = Gtk.Dialog(title="Onay", transient_for=self.main, modal=True)
        dialog.get_content_area().add(Gtk.Label(label="Emin misiniz?"))
        dialog.show_all()
        return True

    def on_pressed(self, _button):
        # Changes text and structure, so that readers can tell fresh trees from stale ones.
        self.presses += 1
        self.button.get_child().set_text(f"Bas Beni {self.presses}")
        self.added.pack_start(Gtk.Label(label=f"Yeni etiket {self.presses}"), False, False, 4)
        self.added.show_all()
        print("PRESSED", flush=True)

    def place_over(self):
        ox, oy = self.covered.get_window().get_origin()[1:]
        alloc = self.covered.get_allocation()
        self.over.move(ox + alloc.x - 40, oy + alloc.y - 50)
        self.on_configure()
        return False

    def on_configure(self, *_args):
        # Report once the window manager has stopped moving things.
        if self.settled:
            GLib.source_remove(self.settled)
        self.settled = GLib.timeout_add(400, self.report)
        return False

    def report(self):
        self.settled = None
        emit(label_word(self.label, "Çay"))
        emit(label_word(self.label, "İstanbul'da"))
        emit(label_word(self.covered, "Kuzgun"))
        emit(label_word(self.button.get_child(), "Beni"))
        emit(label_word(self.emoji, "Gülümse"))
        emit(textview_word(self.view, 2, "Fesleğen"))
        emit(textview_word(self.view, FAR_LINE - 1, "Zeytinlik"))
        emit(widget_box(self.image, "image", *IMAGE_SIZE))
        emit(widget_box(self.scroller, "scroller"))
        emit(widget_box(self.list_scroller, "list"))
        emit(widget_box(self.entry, "entry"))
        ext = self.over.get_window().get_frame_extents()
        emit({"event": "widget", "name": "over", "x": ext.x, "y": ext.y, "w": ext.width, "h": ext.height})
        emit({"event": "ready"})
        return False


def show_scrolled(title, width, height, content, ready=True):
    """A window at the top left with `content` in a scroll pane; prints "ready" once it shows."""
    window = Gtk.Window(title=title)
    window.set_default_size(width, height)
    window.move(0, 0)
    window.connect("destroy", Gtk.main_quit)
    scroller = Gtk.ScrolledWindow()
    scroller.add(content)
    window.add(scroller)
    window.show_all()
    if ready:
        GLib.timeout_add(500, lambda: emit({"event": "ready"}) or False)
    return window


class Grid:
    """N labels in a scrolled grid, for walk timings."""

    def __init__(self, count):
        # Rows of at most 100 labels: GTK 3 finds a container's n-th accessible child by walking its
        # children, which makes one very wide container quadratic.
        rows = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        row = None
        for i in range(count):
            if i % 100 == 0:
                row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=4)
                rows.pack_start(row, False, False, 0)
            row.pack_start(Gtk.Label(label=f"Öğe {i}"), False, False, 0)
        self.main = show_scrolled("Tarvolen Izgara", 1200, 900, rows)


class OneContainer:
    """N labels in one grid of 30 columns, scrolled to its middle row; the word "Orta" is there."""

    def __init__(self, count):
        self.grid = Gtk.Grid(column_spacing=8)
        self.middle = count // 2
        for i in range(count):
            text = f"Hücre {i} Orta" if i == self.middle else f"Hücre {i}"
            self.grid.attach(Gtk.Label(label=text), i % 30, i // 30, 1, 1)
        self.main = show_scrolled("Tarvolen Tek Kap", 1200, 900, self.grid, ready=False)
        GLib.timeout_add(500, self.scroll)

    def scroll(self):
        label = self.grid.get_child_at(self.middle % 30, self.middle // 30)
        adjustment = self.main.get_child().get_vadjustment()
        adjustment.set_value(label.get_allocation().y - 100)
        GLib.timeout_add(300, lambda: emit(label_word(label, "Orta")) or emit({"event": "ready"}))
        return False


class BigText:
    """A text view holding about MB megabytes, the word "Zambak" on every line."""

    def __init__(self, megabytes):
        line = "Bahçede bir Zambak açtı, yanında menekşeler ve papatyalar vardı.\n"
        view = Gtk.TextView()
        view.get_buffer().set_text(line * (megabytes * 1024 * 1024 // len(line.encode())))
        self.main = show_scrolled("Tarvolen Uzun Metin", 900, 700, view)


# Kept short, so that a walk sharing the machine with the suite's browsers gets through every row.
LIST_ROWS = 100
TREE_WORD = "Kestane"
TREE_WORD_ROWS = (50, 70, 90)
LIST_WORD = "Ardıç"
LIST_WORD_ROW = 80


class Lists:
    """A GtkTreeView and a GtkListBox of LIST_ROWS rows each, both scrolled to the top. Tree cells, list
    rows and their labels out of view have no position (G_MININT)."""

    def __init__(self):
        store = Gtk.ListStore(str)
        for i in range(1, LIST_ROWS + 1):
            store.append([f"Satır {i} {TREE_WORD}" if i in TREE_WORD_ROWS else f"Satır {i} ağaç"])
        tree = Gtk.TreeView(model=store)
        tree.append_column(Gtk.TreeViewColumn("Ad", Gtk.CellRendererText(), text=0))
        rows = Gtk.ListBox()
        for i in range(1, LIST_ROWS + 1):
            text = f"Öğe {i} {LIST_WORD}" if i == LIST_WORD_ROW else f"Öğe {i} liste"
            rows.add(Gtk.Label(label=text, xalign=0))
        panes = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=8)
        for content in (tree, rows):
            scroller = Gtk.ScrolledWindow()
            scroller.set_size_request(300, 200)
            scroller.add(content)
            panes.pack_start(scroller, True, True, 0)
        self.main = Gtk.Window(title="Uzun Listeler")
        self.main.set_default_size(640, 220)
        self.main.connect("destroy", Gtk.main_quit)
        self.main.add(panes)
        self.main.show_all()
        self.main.move(40, 80)
        GLib.timeout_add(300, lambda: print("ready", flush=True) and False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--elements", type=int, default=0)
    parser.add_argument("--big-text", type=int, default=0, metavar="MB")
    parser.add_argument("--lists", action="store_true")
    parser.add_argument("--one-container", type=int, default=0, metavar="N")
    args = parser.parse_args()
    if args.lists:
        app = Lists()  # noqa: F841
    elif args.big_text:
        app = BigText(args.big_text)  # noqa: F841
    elif args.one_container:
        app = OneContainer(args.one_container)  # noqa: F841
    elif args.elements:
        app = Grid(args.elements)  # noqa: F841
    else:
        app = Fixture()  # noqa: F841
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
