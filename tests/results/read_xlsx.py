#!/usr/bin/env python3
"""A workbook read back as a spreadsheet program reads it (openpyxl): each
sheet's title, then one line per cell that holds something, tab-separated:
its address, its cell type (s text, n number, d date or time, f formula),
the Python type openpyxl makes of it, its number format and its value."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet\t" + sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            print("\t".join([cell.coordinate, cell.data_type, type(cell.value).__name__,
                             cell.number_format, str(cell.value)]))
