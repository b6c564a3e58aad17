# The Windows package (./kebzo.sh package-windows): filled in below.
