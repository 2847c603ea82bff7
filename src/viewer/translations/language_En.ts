<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>viewer::MainWindow</name>
    <message>
        <source>ZvSViewer</source>
        <translation>ZvSViewer</translation>
    </message>
</context>
<context>
    <name>viewer::NewClient</name>
    <message>
        <source>ZvSViewer</source>
        <translation>ZvSViewer</translation>
    </message>
    <message>
        <source>disconnect</source>
        <translation>disconnect</translation>
    </message>
</context>
</TS>
