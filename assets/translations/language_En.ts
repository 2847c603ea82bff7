<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MenuWindow</name>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>Communication</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Data Transfer</source>
        <translation>Data Transfer</translation>
    </message>
    <message>
        <source>Special</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>This function is not opened. </source>
        <translation>This function is not opened. </translation>
    </message>
</context>
<context>
    <name>SystemPage</name>
    <message>
        <source>System Setup</source>
        <translation>System Setup</translation>
    </message>
    <message>
        <source>Touch Sound</source>
        <translation>Touch Sound</translation>
    </message>
    <message>
        <source>Date &amp; Time</source>
        <translation>Date &amp; Time</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Auto Run Time</source>
        <translation>Auto Run Time</translation>
    </message>
    <message>
        <source>Sec</source>
        <translation>Sec</translation>
    </message>
    <message>
        <source>Warnning</source>
        <translation>Warnning</translation>
    </message>
    <message>
        <source>This function is not opened.</source>
        <translation>This function is not opened.</translation>
    </message>
</context>
<context>
    <name>SystemTimeSetup</name>
    <message>
        <source>Date &amp; Time</source>
        <translation>Date &amp; Time</translation>
    </message>
    <message>
        <source>Clock Sync.</source>
        <translation>Clock Sync.</translation>
    </message>
    <message>
        <source>Please input numbers from 1980 to 2037</source>
        <translation>Please input numbers from 1980 to 2037</translation>
    </message>
    <message>
        <source>Please input numbers from 1 to 12</source>
        <translation>Please input numbers from 1 to 12</translation>
    </message>
    <message>
        <source>Input numbers from 1 to 31</source>
        <translation>Input numbers from 1 to 31</translation>
    </message>
</context>
<context>
    <name>SynTimeSetup</name>
    <message>
        <source>Clock Sync.</source>
        <translation>Clock Sync.</translation>
    </message>
    <message>
        <source>Station NO</source>
        <translation>Station NO</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
</context>
<context>
    <name>CommPage</name>
    <message>
        <source>Communication</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>Ethernet Setup</source>
        <translation>Ethernet Setup</translation>
    </message>
    <message>
        <source>Serial Setup</source>
        <translation>Serial Setup</translation>
    </message>
    <message>
        <source>HMI St.No.</source>
        <translation>HMI St.No.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>This function is not opened. </source>
        <translation>This function is not opened. </translation>
    </message>
    <message>
        <source>10140</source>
        <translation>Saving the settings, please wait...</translation>
    </message>
</context>
<context>
    <name>ComSetPage</name>
    <message>
        <source>COM1 Setup</source>
        <translation>COM1 Setup</translation>
    </message>
    <message>
        <source>COM2 Setup</source>
        <translation>COM2 Setup</translation>
    </message>
    <message>
        <source>COM3 Setup</source>
        <translation>COM3 Setup</translation>
    </message>
    <message>
        <source>Baudrate</source>
        <translation>Baudrate</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>DataLength</source>
        <translation>DataLength</translation>
    </message>
    <message>
        <source>StopBit</source>
        <translation>StopBit</translation>
    </message>
    <message>
        <source>CR/LF Select</source>
        <translation>CR/LF Select</translation>
    </message>
    <message>
        <source>Bps</source>
        <translation>Bps</translation>
    </message>
    <message>
        <source>Bits</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>even</source>
        <translation>even</translation>
    </message>
    <message>
        <source>odd</source>
        <translation>odd</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>CR only</source>
        <translation>CR only</translation>
    </message>
    <message>
        <source>LF only</source>
        <translation>LF only</translation>
    </message>
    <message>
        <source>CR&amp;LF</source>
        <translation>CR&amp;LF</translation>
    </message>
</context>
<context>
    <name>ComSetPage2</name>
    <message>
        <source>COM1 Setup</source>
        <translation>COM1 Setup</translation>
    </message>
    <message>
        <source>COM2 Setup</source>
        <translation>COM2 Setup</translation>
    </message>
    <message>
        <source>COM3 Setup</source>
        <translation>COM3 Setup</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>Retry count</source>
        <translation>Retry count</translation>
    </message>
    <message>
        <source>*10msec</source>
        <translation>*10msec</translation>
    </message>
    <message>
        <source>time</source>
        <translation>time</translation>
    </message>
    <message>
        <source>RS232</source>
        <translation>RS232</translation>
    </message>
    <message>
        <source>RS422</source>
        <translation>RS422</translation>
    </message>
    <message>
        <source>RS485</source>
        <translation>RS485</translation>
    </message>
</context>
<context>
    <name>InformationPage</name>
    <message>
        <source>System Information</source>
        <translation>System Information</translation>
    </message>
    <message>
        <source>O.S.Version:</source>
        <translation>O.S.Version:</translation>
    </message>
    <message>
        <source>System Date:</source>
        <translation>System Date:</translation>
    </message>
    <message>
        <source>System Time:</source>
        <translation>System Time:</translation>
    </message>
    <message>
        <source>HMISt.NO.:</source>
        <translation>HMISt.NO.:</translation>
    </message>
    <message>
        <source>Security:</source>
        <translation>Security:</translation>
    </message>
</context>
<context>
    <name>LanguagePage</name>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Traditional Chinese</source>
        <translation>Traditional Chinese</translation>
    </message>
    <message>
        <source>Simplified Chinese</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanese</translation>
    </message>
</context>
<context>
    <name>PowerPage</name>
    <message>
        <source>Power Setup</source>
        <translation>Power Setup</translation>
    </message>
    <message>
        <source>StandBy Mode</source>
        <translation>StandBy Mode</translation>
    </message>
    <message>
        <source>Password Setting</source>
        <translation>Password Setting</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Auto StandBy Wake-up Setting</source>
        <translation>Auto StandBy Wake-up Setting</translation>
    </message>
</context>
</TS>
