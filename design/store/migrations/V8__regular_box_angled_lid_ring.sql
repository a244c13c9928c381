-- The regular box's angled lid on an angled ring is stored as
-- "angled lid ring".
UPDATE param SET text_value = 'angled lid ring'
    WHERE key = 'TOP' AND kind = 'text' AND text_value = 'angled lid 2'
      AND set_id IN (SELECT param_set FROM item WHERE product = 'regular_box'
                     UNION SELECT retained_set FROM item WHERE product = 'regular_box');
