#!/usr/bin/python3
"""Writes independent.cal, a calibration file made without the program's own writer.

Run by hand when the fixture must change; the test only reads the result. Attributes are
written in reverse order and with CRLF line ends, which readers must accept.
"""
from pathlib import Path
from xml.sax.saxutils import quoteattr

attributes = [
    ("operatorName", "Zoë Øberg"),
    ("operationDate", "2021-03-04-05-06-07"),
    ("operationName", "Objective 10x"),
    ("operationMode", "Manual"),
    ("operatedModule", "CamModule"),
    ("operatedCameraModel", "Model 33"),
    ("operatedCamerasSN", "SN-0042"),
    ("operatedLensModel", "Plan 10"),
    ("operatedLensFocal", "16mm"),
    ("referenceDistancePos", "12.5"),
    ("precisionNumber", "3"),
    ("referenceZoomPos", "1234.5"),
    ("referenceFocusPos", "777.25"),
    ("circleRadiusAbs", "100"),
    ("circleRadiusInPixels", "1523.75"),
    ("circleRadiusInMM", "0.1"),
    ("factorToMM", "0.001"),
    ("pixelsPerMM", "15237.5"),
    ("calibrationUnitBase", "6.5627e-05"),
    ("pixelsPerCalibrationUnit", "0.0656275635767022"),
    ("calibrationUnitName", "Micron"),
    ("calibrationType", "0"),
    ("imageWidth", "2592"),
    ("imageHeight", "1944"),
    ("deskDpiCommon", "96.5"),
    ("deskPhysicalDpiX", "96"),
    ("deskPhysicalDpiY", "97"),
    ("deskLogicalDpiX", "96"),
    ("deskLogicalDpiY", "120"),
    ("deskWidth", "3840"),
    ("deskWidthMM", "1016"),
    ("deskHeight", "1080"),
    ("deskHeightMM", "286"),
    ("lockState", "1"),
    ("intReserved", "9"),
    ("intItemEnd", "5"),
] + [("itemValue%d" % i, str(i * 37 - 500)) for i in range(48)]

calib = " ".join("%s=%s" % (name, quoteattr(value)) for name, value in reversed(attributes))
text = "\r\n".join([
    '<?xml version="1.0" encoding="utf-8"?>',
    '<QuantivueCalib xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
    'xmlns:xsd="http://www.w3.org/2001/XMLSchema" version="0.1">',
    "  <calibration>",
    "    <calib %s />" % calib,
    "  </calibration>",
    "</QuantivueCalib>",
    "",
])
Path(__file__).with_name("independent.cal").write_bytes(text.encode("utf-8"))
