-- An item can be parked for later; every item saved before was in its job.
ALTER TABLE item ADD COLUMN enabled INTEGER NOT NULL DEFAULT 1;
