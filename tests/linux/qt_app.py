#!/usr/bin/python3
# Qt 6 fixture for the toolkit integration tests: a text edit in a main window, and a window with
# one word near its left and one near its right edge (the test moves it half off the screen).
# Prints "ready" once both windows are shown.
import sys

from PyQt6.QtCore import QTimer
from PyQt6.QtWidgets import QApplication, QLabel, QMainWindow, QTextEdit, QWidget

app = QApplication(sys.argv)

editor = QMainWindow()
editor.setWindowTitle("Qt Deneme")
text = QTextEdit()
text.setPlainText("Qt altı birinci satır\nikinci satır Erciyes dağı\nüçüncü satır Boğaziçi köprüsü\n")
editor.setCentralWidget(text)
editor.resize(600, 300)
editor.move(60, 620)
editor.show()

edge = QWidget()
edge.setWindowTitle("Qt Kenar")
edge.resize(600, 120)
for word, x in (("Zümrüt", 20), ("Yakamoz", 450)):
    label = QLabel(word, edge)
    label.move(x, 40)
edge.show()

QTimer.singleShot(500, lambda: print("ready", flush=True))
app.exec()
