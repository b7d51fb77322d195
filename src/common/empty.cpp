// Placeholder so that an empty subsystem folder still forms a library.
