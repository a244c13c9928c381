-- Whether an item fitted to a box stacks with the box's other stacked
-- inserts, or takes the box's whole height alone; every item saved before
-- stacked.
ALTER TABLE item ADD COLUMN stacked INTEGER NOT NULL DEFAULT 1;
