#!/usr/bin/python3
"""The demonstration's sample window: a few lines of Turkish and English text."""
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

LINES = [
    "İstanbul'da bu sabah hava güneşli, Boğaz'da vapurlar işliyor.",
    "The weather in Istanbul is sunny this morning; the ferries are running.",
    "Kadıköy'den Eminönü'ne ilk vapur 07:30'da kalkar.",
    "The first ferry from Kadıköy to Eminönü leaves at 07:30.",
    "Çay, simit ve peynir: ISTANBUL kahvaltısı.",
]

window = Gtk.Window(title="Tarvolen örnek pencere")
window.set_default_size(900, 360)
window.move(200, 150)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=14)
box.set_border_width(28)
for line in LINES:
    label = Gtk.Label(xalign=0)
    label.set_markup('<span size="x-large">' + GLib.markup_escape_text(line) + "</span>")
    box.pack_start(label, False, False, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
