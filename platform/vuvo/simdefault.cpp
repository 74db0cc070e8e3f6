/*
 * Supplies a ready-made camera tree as one XML text, written in the format that readSimDescription
 * takes. Nothing is parsed here: a caller hands the string to that reader, which turns each
 * element inside <camera> into one SimNode. Nodes are listed in document order, so Root gets index
 * 0, RootInteger 1, DeviceControl 2 and DeviceVendorName 3. Inserting an element shifts the index
 * of every later one, and with it the handles that SimCamera's header defines as index + 1.
 */
#include "simdescription.h"

// The test camera: one case of each kind the properties window must handle.
const std::string &defaultSimDescription()
{
    // The text starts right after the opening parenthesis because an XML declaration must be the
    // very first thing in a document; a line break before it would make the parse fail. Inside the
    // raw literal quotes need no escaping, but a closing parenthesis directly followed by a quote
    // would end it early. Some figures hang together and nothing in the reader recomputes them:
    // PayloadSize 1228800 is Width 1280 times Height 960 at one byte per pixel, and OffsetX's
    // maximum 2816 is 4096 - 1280.
    static const std::string text = R"(<?xml version="1.0"?>
<camera>
<category name="Root">
  <integer name="RootInteger" value="1" tooltip="A value directly below Root"/>
  <category name="DeviceControl" visibility="Beginner" tooltip="Device" description="Who the device is">
    <string name="DeviceVendorName" access="RO" value="Optrix Simulated" tooltip="Maker"/>
    <string name="DeviceModelName" access="RO" value="SIM-1000" tooltip="Model"/>
    <string name="DeviceSerialNumber" access="RO" value="SIM0001" tooltip="Serial number"/>
    <string name="DeviceUserID" value="bench" tooltip="User name"/>
    <string name="DeviceFamilyName" access="RO" value="Simulated" tooltip="Family"/>
    <string name="DeviceVersion" access="RO" value="1.0.0" tooltip="Version"/>
    <string name="DeviceManufacturerInfo" access="RO" value="Built-in test camera" tooltip="Maker information"/>
    <float name="DeviceTemperature" access="RO" min="-40" max="120" value="41.5" unit="C" tooltip="Sensor temperature"/>
    <command name="DeviceReset" tooltip="Restores the defaults"/>
  </category>
  <category name="ImageFormatControl" visibility="Beginner" tooltip="Image format" description="Size and format of the image">
    <integer name="Width" min="16" max="4096" inc="4" value="1280" unit="px" representation="1" tooltip="Image width"/>
    <integer name="Height" min="16" max="3072" inc="4" value="960" unit="px" representation="1" tooltip="Image height"/>
    <integer name="OffsetX" min="0" max="2816" inc="0" value="0" unit="px" tooltip="Horizontal offset"/>
    <enumeration name="PixelFormat" value="0x01080001" tooltip="Pixel format">
      <entry name="Mono8" value="0x01080001"/>
      <entry name="Mono12" value="0x01100005"/>
      <entry name="BayerRG8" value="0x01080009"/>
    </enumeration>
    <integer name="BinningHorizontal" min="1" max="4" inc="1" value="1" tooltip="Horizontal binning"/>
    <integer name="BinningVertical" min="1" max="4" inc="1" value="1" tooltip="Vertical binning"/>
    <integer name="DecimationVertical" min="1" max="4" inc="1" value="1" tooltip="Vertical decimation"/>
    <enumeration name="ImageFormatSelector" value="0" tooltip="Format">
      <entry name="Format0" value="0"/>
      <entry name="Format1" value="1"/>
    </enumeration>
    <integer name="PacketInterval" min="0" max="1000" inc="1" value="10" when="ImageFormatSelector=Format0" tooltip="Format 0 only"/>
    <float name="LineRate" min="1" max="100000" value="5000" unit="Hz" when="ImageFormatSelector=Format1" tooltip="Format 1 only"/>
    <enumeration name="TestPattern" value="7" tooltip="A value no entry carries">
      <entry name="Off" value="0"/>
      <entry name="GreyHorizontalRamp" value="1"/>
    </enumeration>
    <boolean name="ReverseX" value="0" tooltip="Mirror"/>
  </category>
  <category name="AcquisitionControl" visibility="Beginner" tooltip="Acquisition" description="Starting and timing">
    <command name="AcquisitionStart" tooltip="Starts acquisition"/>
    <command name="AcquisitionStop" tooltip="Stops acquisition"/>
    <float name="ExposureTime" min="100" max="50000" value="10000" unit="us" representation="0" tooltip="Exposure time"/>
    <float name="Gain" min="1" max="16" value="1" unit="dB" tooltip="Gain"/>
    <float name="AcquisitionFrameRate" min="1" max="60" inc="0.5" value="30" unit="Hz" tooltip="Frame rate"/>
  </category>
  <category name="UserSetControl" visibility="Expert" tooltip="User sets" description="Saved settings">
    <enumeration name="UserSetSelector" value="1" tooltip="User set">
      <entry name="Default" value="0"/>
      <entry name="UserSet1" value="1"/>
    </enumeration>
    <command name="UserSetLoad" tooltip="Loads the user set"/>
    <command name="UserSetSave" tooltip="Saves the user set"/>
    <command name="UserSetErase" tooltip="Erases the user set"/>
  </category>
  <category name="TransportLayerControl" visibility="Guru" tooltip="Transport" description="Link figures">
    <integer name="PayloadSize" access="RO" min="0" max="100000000" value="1228800" tooltip="Bytes per frame"/>
    <integer name="TimestampLatch" min="0" max="1000000000000" inc="1" value="5000000000" tooltip="Above 2^31"/>
  </category>
  <category name="TestControl" visibility="Guru" tooltip="Tests" description="Access modes">
    <integer name="TestNotImplemented" access="NI" value="1" tooltip="Access 0"/>
    <integer name="TestNotAvailable" access="NA" value="1" tooltip="Access 1"/>
    <integer name="TestWriteOnly" access="WO" min="0" max="100" value="1" tooltip="Access 2"/>
    <integer name="TestReadOnly" access="RO" min="0" max="100" value="2" tooltip="Access 3"/>
    <integer name="TestReadWrite" access="RW" min="-100" max="100" value="3" tooltip="Access 4"/>
    <integer name="TestInvisible" visibility="Invisible" value="4" tooltip="Invisible node"/>
    <string name="TestText" value="hello" tooltip="A text"/>
    <float name="TestFloat" min="-100" max="100" value="0" tooltip="A float below zero"/>
  </category>
  <category name="HiddenControl" visibility="Invisible" tooltip="Invisible category">
    <integer name="HiddenValue" value="5"/>
  </category>
</category>
</camera>
)";
    // The static is built once, on the first call, and the language makes that safe when several
    // threads call at the same time. Later calls return the same string, so a reference to it may
    // be kept while the program runs. Of the two nodes with a when condition, PacketInterval
    // starts out shown and LineRate hidden, since ImageFormatSelector begins at 0, the value of
    // Format0. TestPattern's 7 gets through because the reader doesn't compare a value with the
    // entries.
    return text;
}
