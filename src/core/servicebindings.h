#pragma once
// Connects core services that are written apart (they know each other only through hooks).

// Binds the security store's device access to the device service and the project information's
// image and station-flag steps. Called at start-up;
// tests that need the wiring call it too.
void bindCoreServices();
