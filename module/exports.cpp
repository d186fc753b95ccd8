// Placeholder until the plug-in entry points land.
