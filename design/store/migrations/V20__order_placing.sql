-- Each order places its parts by a mode: "auto", confined to the smallest
-- rectangle that holds them; "fixed", to a rectangle of the width and length
-- given; "distribute", nested into the room the others leave. Every order
-- saved before places auto, as it did.
ALTER TABLE job_order ADD COLUMN placing TEXT NOT NULL DEFAULT 'auto'
    CHECK (placing IN ('auto', 'fixed', 'distribute'));
ALTER TABLE job_order ADD COLUMN width REAL;
ALTER TABLE job_order ADD COLUMN length REAL;
