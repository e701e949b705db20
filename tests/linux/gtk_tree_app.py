#!/usr/bin/python3
# A long GTK 3 tree view: rows out of view report no position (G_MININT). Row 150 holds "Kestane".
# Prints "ready" once shown.
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk

window = Gtk.Window(title="Ağaç Listesi")
window.set_default_size(400, 200)
store = Gtk.ListStore(str)
for i in range(1, 201):
    store.append(["Satır 150 Kestane" if i == 150 else f"Satır {i} ağaç"])
view = Gtk.TreeView(model=store)
view.append_column(Gtk.TreeViewColumn("Ad", Gtk.CellRendererText(), text=0))
scroller = Gtk.ScrolledWindow()
scroller.add(view)
window.add(scroller)
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.move(40, 80)
GLib.timeout_add(300, lambda: print("ready", flush=True) and False)
Gtk.main()
