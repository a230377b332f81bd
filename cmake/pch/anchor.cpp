// Owns one precompiled header that other targets reuse; nothing links it.
