-- The joint fit is one choice, JOINT_FIT ("loose", "none" or "tight"), in
-- place of a clearance, CLR, and a friction-fit switch, SNUG. A stock fitted
-- snug, or at a clearance of 0.1 mm or less, is "none"; any other that set
-- either is "loose". The two old values are kept aside on the design, in the
-- retained stock set, where a save writes them back. Stock set only.

CREATE TEMP TABLE fit_set AS
    SELECT stock_set AS stock, retained_stock_set AS kept,
           COALESCE((SELECT MAX(p.position) FROM param p WHERE p.set_id = retained_stock_set), 0) AS top
    FROM design;

INSERT INTO param (set_id, key, position, kind, text_value)
    SELECT f.stock, 'JOINT_FIT',
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = f.stock),
           'text',
           CASE WHEN EXISTS (SELECT 1 FROM param p
                             WHERE p.set_id = f.stock AND p.key = 'SNUG'
                               AND p.kind = 'text' AND p.text_value = 'yes')
                  OR EXISTS (SELECT 1 FROM param p
                             WHERE p.set_id = f.stock AND p.key = 'CLR'
                               AND p.kind IN ('real', 'integer')
                               AND COALESCE(p.real_value, p.integer_value) <= 0.1)
                THEN 'none' ELSE 'loose' END
    FROM fit_set f
    WHERE EXISTS (SELECT 1 FROM param p WHERE p.set_id = f.stock AND p.key IN ('CLR', 'SNUG'))
      AND NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = f.stock AND p.key = 'JOINT_FIT');

-- Move CLR and SNUG after whatever the retained stock set already keeps,
-- unless it keeps a value of that name already. A list's entries move along.
UPDATE param_element
    SET set_id = (SELECT kept FROM fit_set)
    WHERE set_id = (SELECT stock FROM fit_set) AND key IN ('CLR', 'SNUG')
      AND NOT EXISTS (SELECT 1 FROM param p
                      WHERE p.set_id = (SELECT kept FROM fit_set) AND p.key = param_element.key);
UPDATE param
    SET set_id = (SELECT kept FROM fit_set),
        position = position + 1 + (SELECT top FROM fit_set)
    WHERE set_id = (SELECT stock FROM fit_set) AND key IN ('CLR', 'SNUG')
      AND NOT EXISTS (SELECT 1 FROM param p
                      WHERE p.set_id = (SELECT kept FROM fit_set) AND p.key = param.key);

-- What could not move goes.
DELETE FROM param_element WHERE set_id = (SELECT stock FROM fit_set) AND key IN ('CLR', 'SNUG');
DELETE FROM param WHERE set_id = (SELECT stock FROM fit_set) AND key IN ('CLR', 'SNUG');

DROP TABLE fit_set;
