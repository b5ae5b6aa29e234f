#durador
name: Hash
