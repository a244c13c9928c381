-- A QR plate's line under the code is a choice, BOTTOM_LINE: the code's
-- contents ("payload"), text of the plate's own in BOTTOM_TEXT ("custom"), or
-- "none". A plate has no mount hole. Own sets only.

CREATE TEMP TABLE plate AS SELECT DISTINCT param_set AS set_id FROM item WHERE product = 'qr_plate';

INSERT INTO param (set_id, key, position, kind, text_value)
    SELECT t.set_id, 'BOTTOM_LINE',
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = t.set_id),
           'text',
           COALESCE((SELECT CASE WHEN trim(b.text_value) = '{PAYLOAD}' THEN 'payload'
                                 WHEN trim(b.text_value) = '' THEN 'none'
                                 ELSE 'custom' END
                     FROM param b
                     WHERE b.set_id = t.set_id AND b.key = 'BOTTOM_TEXT' AND b.kind = 'text'),
                    'payload')
    FROM plate t
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = t.set_id AND p.key = 'BOTTOM_LINE');

UPDATE param SET text_value = ''
    WHERE key = 'BOTTOM_TEXT' AND kind = 'text' AND trim(text_value) = '{PAYLOAD}'
      AND set_id IN (SELECT set_id FROM plate);

-- "yes" stays, for the open to keep aside and report.
DELETE FROM param
    WHERE key = 'MOUNT_HOLE' AND kind = 'text' AND text_value = 'no'
      AND set_id IN (SELECT set_id FROM plate);

DROP TABLE plate;
